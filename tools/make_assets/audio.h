#pragma once
// Sound helpers: a mono float buffer, the MP3 encoder (LAME) and the WAV writer.

#include <string>
#include <vector>

namespace assets {

struct Sound {
    int rate = 44100;
    std::vector<float> samples;  // mono, -1..1

    double seconds() const { return static_cast<double>(samples.size()) / rate; }
    void resize(double secs) { samples.assign(static_cast<std::size_t>(secs * rate), 0.0f); }
    // Scales the buffer so its loudest sample reaches `peak`.
    void normalize(float peak = 0.89f);
    // Cuts near-silence at both ends, keeping a few milliseconds, so a voice starts at once.
    void trimSilence(float threshold = 0.01f);
};

struct NamedSound {
    std::string file;
    Sound sound;
};

// The sounds of the pack before encoding (also drawn in the contact sheets).
std::vector<NamedSound> effectSounds();
Sound backgroundTune();
// Speaks the praise voices (last first when `backwards`), each by a run of `speaker`, a program
// that answers `--speak-voice K` with speakVoice (make-assets does); an error message when
// espeak-ng fails. The same samples every time, in any order, whatever other threads do meanwhile.
std::string speakPraises(std::vector<NamedSound>& out,
                         const std::string& speaker = "/proc/self/exe", bool backwards = false);
// Speaks praise voice `index` and writes its sample rate (an int) and then its 16-bit samples to
// `fd`; the exit status for the program doing it (0 when all was written).
int speakVoice(std::size_t index, int fd);

// MP3 bytes at `kbps`; empty on failure.
std::vector<unsigned char> encodeMp3(const Sound& sound, int kbps);
// 16-bit PCM RIFF/WAVE bytes.
std::vector<unsigned char> encodeWav(const Sound& sound);

}  // namespace assets
