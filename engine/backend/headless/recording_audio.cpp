/*
 * Takes music and effect calls without making a sound: each command updates the music or volume
 * state where it has any and appends an event to a log. Queries answer from that state or by
 * filtering the log. One mutex guards both, and each public method locks it for itself, so none
 * may call another while holding it.
 */
#include "engine/backend/headless/recording_audio.h"

#include <algorithm>

namespace eng {
namespace {

float clampVolume(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Sets the kind alone; callers fill in the other fields that matter, and record() adds the
// volumes.
RecordingAudio::Event eventOf(RecordingAudio::Event::Kind kind) {
    RecordingAudio::Event e;
    e.kind = kind;
    return e;
}

}  // namespace

// Called with mutex_ held: stamps the volumes now in force.
void RecordingAudio::record(Event event) {
    // Stored per event, so a later volume change does not alter what audibleEffects() says of
    // earlier effects.
    event.effectsVolume = effectsVolume_;
    event.musicVolume = musicVolume_;
    events_.push_back(std::move(event));
}

void RecordingAudio::playBackgroundMusic(const std::string& file, bool loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    music_ = file;
    musicStarted_ = true;
    // New music starts unpaused even if the music before it was paused.
    musicPaused_ = false;
    Event e = eventOf(Event::PlayMusic);
    e.file = file;
    e.loop = loop;
    record(std::move(e));
}

void RecordingAudio::pauseBackgroundMusic() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Without started music the flag stays clear, but the call is still logged.
    if (musicStarted_) musicPaused_ = true;
    record(eventOf(Event::PauseMusic));
}

void RecordingAudio::resumeBackgroundMusic() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Leaves musicStarted_ alone, so resuming after a stop does not make the music count as
    // playing.
    musicPaused_ = false;
    record(eventOf(Event::ResumeMusic));
}

void RecordingAudio::stopBackgroundMusic() {
    std::lock_guard<std::mutex> lock(mutex_);
    // music_ keeps its name, so currentMusic() still returns the stopped file.
    musicStarted_ = false;
    musicPaused_ = false;
    record(eventOf(Event::StopMusic));
}

bool RecordingAudio::isBackgroundMusicPlaying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return musicStarted_ && !musicPaused_;
}

bool RecordingAudio::isBackgroundMusicPaused() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return musicStarted_ && musicPaused_;
}

void RecordingAudio::setBackgroundMusicVolume(float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changed before record(), so the event carries the new, clamped volume: 1.5 is logged as 1.
    musicVolume_ = clampVolume(volume);
    record(eventOf(Event::SetMusicVolume));
}

float RecordingAudio::backgroundMusicVolume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return musicVolume_;
}

void RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                float gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Pitch, pan and gain are logged as passed, unclamped, and an effect at zero volume is logged
    // too.
    Event e = eventOf(Event::PlayEffect);
    e.file = file;
    e.loop = loop;
    e.pitch = pitch;
    e.pan = pan;
    e.gain = gain;
    record(std::move(e));
}

void RecordingAudio::stopAllEffects() {
    std::lock_guard<std::mutex> lock(mutex_);
    record(eventOf(Event::StopAllEffects));
}

void RecordingAudio::setEffectsVolume(float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    effectsVolume_ = clampVolume(volume);
    record(eventOf(Event::SetEffectsVolume));
}

float RecordingAudio::effectsVolume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return effectsVolume_;
}

std::vector<RecordingAudio::Event> RecordingAudio::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy made under the lock, so the caller can walk it while other threads add events.
    return events_;
}

void RecordingAudio::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Empties the log only; the music state and volumes carry on.
    events_.clear();
}

// File names in call order, with repeats kept and muted effects included.
std::vector<std::string> RecordingAudio::effectsPlayed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const Event& e : events_)
        if (e.kind == Event::PlayEffect) out.push_back(e.file);
    return out;
}

// Judged by the volume at the time of the call times the gain: 0.5 * 0.2 counts, while a zero in
// either leaves the effect out.
std::vector<std::string> RecordingAudio::audibleEffects() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const Event& e : events_)
        if (e.kind == Event::PlayEffect && e.effectsVolume * e.gain > 0.0f) out.push_back(e.file);
    return out;
}

std::string RecordingAudio::currentMusic() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return music_;
}

}  // namespace eng
