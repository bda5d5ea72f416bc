/*
 * Prepares mono float samples and encodes them as MP3 or WAV bytes in memory. Levelling and
 * trimming change a Sound in place, while both encoders leave it alone and work on a 16-bit copy
 * made by one shared conversion. An encoder failure in the MP3 path closes LAME and gives an empty
 * vector.
 */
#include "audio.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace assets {

void Sound::normalize(float peak) {
    float most = 0;
    for (float s : samples) most = std::max(most, std::abs(s));
    // An empty or silent buffer has no peak to scale from; dividing by it would fill the samples
    // with infinities or NaN.
    if (most <= 0) return;
    const float k = peak / most;
    for (float& s : samples) s *= k;
}

// An all-quiet buffer does not become empty: `first` runs to the end and then steps back by the
// margin, so one second of silence at 44100 Hz keeps its last 441 samples.
void Sound::trimSilence(float threshold) {
    std::size_t first = 0, last = samples.size();
    while (first < last && std::abs(samples[first]) < threshold) ++first;
    while (last > first && std::abs(samples[last - 1]) < threshold) --last;
    const std::size_t margin = static_cast<std::size_t>(rate) / 100;  // 10 ms
    first = first > margin ? first - margin : 0;
    last = std::min(samples.size(), last + margin);
    samples = std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(first),
                                 samples.begin() + static_cast<std::ptrdiff_t>(last));
}

namespace {

std::vector<short> toPcm(const Sound& sound) {
    std::vector<short> pcm(sound.samples.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        // Samples beyond full scale would overflow a short, so they are clipped first. 0.5 becomes
        // 16384 and -1 becomes -32767.
        const float s = std::clamp(sound.samples[i], -1.0f, 1.0f);
        pcm[i] = static_cast<short>(std::lround(s * 32767.0f));
    }
    return pcm;
}

}  // namespace

std::vector<unsigned char> encodeMp3(const Sound& sound, int kbps) {
    lame_t lame = lame_init();
    if (lame == nullptr) return {};
    lame_set_in_samplerate(lame, sound.rate);
    lame_set_out_samplerate(lame, sound.rate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, 5);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return {};
    }
    std::vector<short> pcm = toPcm(sound);
    // LAME's worst case is 1.25 bytes per sample plus 7200, and the rest is room for the flush:
    // 44100 samples get 78709 bytes.
    std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200 + 16384);
    int written = lame_encode_buffer(lame, pcm.data(), pcm.data(), static_cast<int>(pcm.size()),
                                     out.data(), static_cast<int>(out.size()));
    if (written < 0) {
        lame_close(lame);
        return {};
    }
    const int flushed =
        lame_encode_flush(lame, out.data() + written, static_cast<int>(out.size()) - written);
    if (flushed < 0) {
        lame_close(lame);
        return {};
    }
    out.resize(static_cast<std::size_t>(written + flushed));
    // LAME leaves an empty first frame for its tag; filling it tells decoders the encoder delay and
    // padding, so the looping tune has no silent gap at its seam.
    unsigned char tag[2880];
    // The tag holds totals known only after the flush, and the encoder must still be open to give
    // them. If the buffer is too small the call returns the size it needs, hence the checks before
    // copying.
    const std::size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    lame_close(lame);
    if (tagSize > 0 && tagSize <= sizeof tag && tagSize <= out.size())
        std::copy(tag, tag + tagSize, out.begin());
    return out;
}

std::vector<unsigned char> encodeWav(const Sound& sound) {
    const std::vector<short> pcm = toPcm(sound);
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    // Bytes are pushed lowest first, as RIFF wants, whatever the byte order of the machine.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(t[i]));
    };
    tag("RIFF");
    // Counts all that follows this field: 4 for "WAVE", 24 for the fmt chunk, 8 for the data
    // header, then the samples.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(sound.rate));
    // Bytes per second, then bytes per sample frame and bits per sample; all three follow from
    // mono 16-bit and must change together.
    u32(static_cast<std::uint32_t>(sound.rate) * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (short s : pcm) u16(static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace assets
