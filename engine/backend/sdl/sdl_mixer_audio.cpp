/*
 * Plays music and effects through SDL_mixer, and keeps the logical state of both even when there
 * is no audio device. Public methods take the mutex and work on Impl, whose helpers rely on it
 * being held. An effect passes through a cache of decoded chunks ordered by last use, then gets a
 * channel, a volume and a panning; music is a single stream replaced on each start. Files that
 * cannot be played are logged and stay silent, so callers need no error handling.
 */
#include "engine/backend/sdl/sdl_mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/assets/asset_paths.h"
#include "engine/base/log.h"

namespace eng {
namespace {

// The number of channels starts here and doubles on demand, 16 to 32 to 64, where it stops.
constexpr int kFirstChannels = 16;
constexpr int kMostChannels = 64;

float clampVolume(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Adding 0.5 rounds to the nearest step. MIX_MAX_VOLUME is 128, so 0.3 gives 38.4 and becomes 38,
// and 1.0 gives 128.
int mixerVolume(float v) { return static_cast<int>(clampVolume(v) * MIX_MAX_VOLUME + 0.5f); }

}  // namespace

struct SdlMixerAudio::Impl {
    // Not recursive: the helpers below must not lock it, because their callers already do.
    mutable std::mutex mutex;
    bool device = false;
    // Set only when this object started SDL's audio subsystem, so that it shuts down no more than
    // it opened.
    bool startedAudioSubsystem = false;

    Mix_Music* music = nullptr;
    std::string musicFile;
    bool musicStarted = false;
    bool musicPaused = false;
    bool musicLoop = false;
    float musicVolume = 1.0f;

    float effectsVolume = 1.0f;
    // One entry per mixer channel, holding the gain of its last effect. setEffectsVolume needs it
    // to work out each channel's volume again.
    std::vector<float> channelGain;
    // Most recently played first.
    std::list<std::pair<std::string, Mix_Chunk*>> chunks;
    // Holds iterators into the list. These stay valid when nodes are moved or others are erased,
    // so only eviction has to remove an entry.
    std::unordered_map<std::string, std::list<std::pair<std::string, Mix_Chunk*>>::iterator>
        chunkIndex;
    // Effects that could not be found or decoded; they are not tried again.
    std::set<std::string> failed;

    // A stream over the asset, which the caller hands on or closes; nullptr (with a warning once)
    // when it is missing.
    SDL_RWops* openStream(const std::string& file, const char* what) {
        SDL_RWops* stream = openAsset(file);
        if (!stream)
            warnOnce(LogCategory::Audio, file,
                     std::string("cannot find the ") + what + " \"" + file + "\"; it stays silent");
        return stream;
    }

    void freeMusic() {
        if (!music) return;
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        music = nullptr;
    }

    // Needs a cache that is not empty. It walks from the oldest entry to the newest and takes the
    // first that no channel is playing.
    void evictOne() {
        // The least recently played effect that is not sounding; the oldest if all are.
        auto victim = std::prev(chunks.end());
        for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) {
            bool sounding = false;
            for (int ch = 0; ch < static_cast<int>(channelGain.size()); ++ch)
                if (Mix_Playing(ch) && Mix_GetChunk(ch) == it->second) sounding = true;
            if (!sounding) {
                // base() of a reverse iterator points one element further on, so prev brings it
                // back to the element just examined.
                victim = std::prev(it.base());
                break;
            }
        }
        // Stops the channels that refer to the chunk before its memory is freed.
        for (int ch = 0; ch < static_cast<int>(channelGain.size()); ++ch)
            if (Mix_GetChunk(ch) == victim->second) Mix_HaltChannel(ch);
        Mix_FreeChunk(victim->second);
        // The key is read from the list node, so the index entry goes before the node.
        chunkIndex.erase(victim->first);
        chunks.erase(victim);
    }

    Mix_Chunk* chunkFor(const std::string& file) {
        auto found = chunkIndex.find(file);
        if (found != chunkIndex.end()) {
            // Moves the node to the front without copying, which marks the effect as most recently
            // used and leaves the index iterator valid.
            chunks.splice(chunks.begin(), chunks, found->second);
            return found->second->second;
        }
        if (failed.count(file)) return nullptr;
        SDL_RWops* stream = openStream(file, "sound");
        if (!stream) {
            failed.insert(file);
            return nullptr;
        }
        Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 1);
        if (!chunk) {
            warnOnce(LogCategory::Audio, file,
                     "cannot decode the sound \"" + file + "\" (" + Mix_GetError() +
                         "); it stays silent");
            failed.insert(file);
            return nullptr;
        }
        // Evicting before inserting keeps the cache within its limit, and the new effect cannot be
        // the victim.
        if (chunks.size() >= kChunkCacheSize) evictOne();
        chunks.emplace_front(file, chunk);
        chunkIndex[file] = chunks.begin();
        return chunk;
    }

    int playChunk(Mix_Chunk* chunk, bool loop) {
        // Channel -1 asks for the first free one; a negative result means that none was available.
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 && static_cast<int>(channelGain.size()) < kMostChannels) {
            // All channels busy: open more rather than drop the sound.
            const int more = std::min(kMostChannels, static_cast<int>(channelGain.size()) * 2);
            Mix_AllocateChannels(more);
            // Kept as long as the channel count, since playEffect uses the channel number as an
            // index here.
            channelGain.resize(static_cast<std::size_t>(more), 1.0f);
            channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        }
        return channel;
    }
};

SdlMixerAudio::SdlMixerAudio() : impl_(std::make_unique<Impl>()) {}

// Always returns an object. If audio cannot be opened, device stays false, and volumes and music
// state still work without sound.
std::unique_ptr<SdlMixerAudio> SdlMixerAudio::create() {
    std::unique_ptr<SdlMixerAudio> audio(new SdlMixerAudio());
    Impl& d = *audio->impl_;
    // If the program has already started SDL audio, it is used as it is and left running on
    // destruction.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            warnOnce(
                LogCategory::Audio, "no-device",
                std::string("no audio device (") + SDL_GetError() + "); the game plays silently");
            return audio;
        }
        d.startedAudioSubsystem = true;
    }
    // Not fatal: other formats can still play.
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0)
        warnOnce(LogCategory::Audio, "no-mp3",
                 std::string("SDL_mixer cannot decode mp3 (") + Mix_GetError() +
                     "); mp3 files stay silent");
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        warnOnce(LogCategory::Audio, "no-device",
                 std::string("cannot open the audio device (") + Mix_GetError() +
                     "); the game plays silently");
        // Takes back what was started so far and clears the flag, so the destructor does not quit
        // the subsystem a second time.
        Mix_Quit();
        if (d.startedAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        d.startedAudioSubsystem = false;
        return audio;
    }
    d.device = true;
    Mix_AllocateChannels(kFirstChannels);
    d.channelGain.assign(kFirstChannels, 1.0f);
    return audio;
}

SdlMixerAudio::~SdlMixerAudio() {
    Impl& d = *impl_;
    if (d.device) {
        // Sound stops first, then music and chunks are freed while the mixer is still open, and
        // only then is it closed.
        Mix_HaltChannel(-1);
        d.freeMusic();
        for (auto& [file, chunk] : d.chunks) Mix_FreeChunk(chunk);
        d.chunks.clear();
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (d.startedAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlMixerAudio::playBackgroundMusic(const std::string& file, bool loop) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& d = *impl_;
    // Recorded before anything can fail, so music that is missing or cannot be decoded still
    // counts as started.
    d.musicFile = file;
    d.musicStarted = true;
    d.musicPaused = false;
    d.musicLoop = loop;
    // The old music ends here even if the new file turns out to be unplayable.
    d.freeMusic();
    SDL_RWops* stream = d.openStream(file, "music");
    if (!stream) return;
    // The stream is opened even without a device, so that a missing file is still reported.
    if (!d.device) {
        SDL_RWclose(stream);
        return;
    }
    // The music streams from it while it plays; SDL_mixer closes it with the music.
    d.music = Mix_LoadMUS_RW(stream, 1);
    if (!d.music) {
        warnOnce(
            LogCategory::Audio, file,
            "cannot decode the music \"" + file + "\" (" + Mix_GetError() + "); it stays silent");
        return;
    }
    Mix_VolumeMusic(mixerVolume(d.musicVolume));
    // Mixer loops: -1 forever, 0 plays once.
    if (Mix_PlayMusic(d.music, loop ? -1 : 0) != 0)
        warnOnce(LogCategory::Audio, "play:" + file,
                 "cannot play the music \"" + file + "\" (" + Mix_GetError() + ")");
}

void SdlMixerAudio::pauseBackgroundMusic() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Pausing has no effect before a start or after a stop, so the paused flag is only set on
    // started music.
    if (!impl_->musicStarted) return;
    impl_->musicPaused = true;
    if (impl_->music) Mix_PauseMusic();
}

void SdlMixerAudio::resumeBackgroundMusic() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->musicStarted || !impl_->musicPaused) return;
    impl_->musicPaused = false;
    if (impl_->music) Mix_ResumeMusic();
}

void SdlMixerAudio::stopBackgroundMusic() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->musicStarted = false;
    impl_->musicPaused = false;
    impl_->freeMusic();
}

bool SdlMixerAudio::isBackgroundMusicPlaying() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const Impl& d = *impl_;
    if (!d.musicStarted || d.musicPaused) return false;
    // A music played once ends by itself; a silent one keeps its logical state.
    if (d.music && !d.musicLoop) return Mix_PlayingMusic() != 0;
    return true;
}

void SdlMixerAudio::setBackgroundMusicVolume(float volume) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->musicVolume = clampVolume(volume);
    // Without a device the value is only remembered. With one it applies at once, and
    // playBackgroundMusic sets it again for each new piece.
    if (impl_->device) Mix_VolumeMusic(mixerVolume(impl_->musicVolume));
}

float SdlMixerAudio::backgroundMusicVolume() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->musicVolume;
}

void SdlMixerAudio::playEffect(const std::string& file, bool loop, float /*pitch*/, float pan,
                               float gain) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& d = *impl_;
    if (!d.device) {
        // With no device nothing is decoded, but a missing file is still looked for, so its
        // warning appears. Adding it to failed keeps later plays from checking the disk again.
        if (!d.failed.count(file) && !assetExists(file)) {
            d.failed.insert(file);
            if (SDL_RWops* stream = d.openStream(file, "sound")) SDL_RWclose(stream);
        }
        return;
    }
    Mix_Chunk* chunk = d.chunkFor(file);
    if (!chunk) return;
    const int channel = d.playChunk(chunk, loop);
    if (channel < 0) {
        warnOnce(LogCategory::Audio, "busy",
                 std::string("too many sounds at once; some are dropped (") + Mix_GetError() + ")");
        return;
    }
    // Gain is kept above 1 if given, and only the product is limited: gain 2 at effects volume
    // 0.25 plays at 0.5, which is 64 of 128.
    d.channelGain[static_cast<std::size_t>(channel)] = std::max(gain, 0.0f);
    Mix_Volume(channel, mixerVolume(d.effectsVolume * std::max(gain, 0.0f)));
    // Channels are reused: set the panning every time (255/255 removes it).
    const float p = std::clamp(pan, -1.0f, 1.0f);
    // Panning only lowers the far side. A pan of 0.5 gives left 127 and right 255, and -1 gives
    // left 255 and right 0.
    const auto left = static_cast<Uint8>(255.0f * (p > 0.0f ? 1.0f - p : 1.0f));
    const auto right = static_cast<Uint8>(255.0f * (p < 0.0f ? 1.0f + p : 1.0f));
    Mix_SetPanning(channel, left, right);
}

void SdlMixerAudio::stopAllEffects() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Halts every channel, looping effects included; music is not on these channels and plays on.
    if (impl_->device) Mix_HaltChannel(-1);
}

void SdlMixerAudio::setEffectsVolume(float volume) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl& d = *impl_;
    d.effectsVolume = clampVolume(volume);
    if (!d.device) return;
    // Reaches effects that are already playing, each with its own gain: volume 0.5 with gain 0.5
    // gives 0.25, or 32 of 128.
    for (std::size_t ch = 0; ch < d.channelGain.size(); ++ch)
        Mix_Volume(static_cast<int>(ch), mixerVolume(d.effectsVolume * d.channelGain[ch]));
}

float SdlMixerAudio::effectsVolume() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->effectsVolume;
}

bool SdlMixerAudio::hasDevice() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->device;
}

int SdlMixerAudio::playingEffects() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Mix_Playing(-1) counts the channels in use. Paused channels count too, and music does not.
    return impl_->device ? Mix_Playing(-1) : 0;
}

std::size_t SdlMixerAudio::cachedEffects() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->chunks.size();
}

}  // namespace eng
