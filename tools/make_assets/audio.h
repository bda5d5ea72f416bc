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
// Speaks the praise voices (last first when `backwards`); an error message when espeak-ng fails.
// The same samples every time, in any order, as long as no other thread calls rand() meanwhile.
std::string speakPraises(std::vector<NamedSound>& out, bool backwards = false);

// MP3 bytes at `kbps`; empty on failure.
std::vector<unsigned char> encodeMp3(const Sound& sound, int kbps);
// 16-bit PCM RIFF/WAVE bytes.
std::vector<unsigned char> encodeWav(const Sound& sound);

}  // namespace assets
