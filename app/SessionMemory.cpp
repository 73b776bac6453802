/*
 * Converts between the session's state and a file's record. On the way out, loops and the needle
 * become seconds at the sample rate, and A and B become pitch and formant pairs. On the way in,
 * seconds become frames again, and the speed, fine tune and needle are brought back within their
 * ranges.
 */
#include "SessionMemory.h"
#include "SpeedLaw.h"

namespace session_memory
{
FileRecord recordOf (const SessionState& state, double sampleRate)
{
    FileRecord record;
    record.audioFile = state.file;
    for (const auto& loop : state.loops.loops())
        record.loops.push_back ({ loop.name, FileRecord::secondsAt (loop.start, sampleRate), FileRecord::secondsAt (loop.end, sampleRate) });
    // A negative active index means none and leaves activeLoop empty.
    if (state.loops.activeIndex() >= 0)
        record.activeLoop = (size_t) state.loops.activeIndex();
    record.position = FileRecord::secondsAt (state.needle, sampleRate);
    // A is configuration 0 and B is configuration 1.
    for (auto [into, index] : { std::pair { &record.a, 0 }, std::pair { &record.b, 1 } })
        *into = { state.sound.configurations[(size_t) index].pitch, state.sound.configurations[(size_t) index].formant };
    record.mix = state.sound.mix;
    record.speed = state.sound.speedPercent;
    record.naturalise = state.naturalise;
    record.looping = state.looping;
    record.fineTuneCents = state.sound.fineTuneCents;
    record.trainer = state.trainer;
    return record;
}

SessionState restored (SessionState state, const FileRecord& record, double sampleRate, juce::int64 frames)
{
    std::vector<LoopLibrary::Loop> kept;
    for (const auto& loop : record.loops)
        kept.push_back ({ loop.name, FileRecord::frameAt (loop.start, sampleRate), FileRecord::frameAt (loop.end, sampleRate) });
    // An absent activeLoop becomes -1, no active loop.
    state.loops.replace (std::move (kept), record.activeLoop ? (int) *record.activeLoop : -1);

    state.sound.configurations = { SoundSettings::Configuration { record.a.pitch, record.a.formant },
                                   SoundSettings::Configuration { record.b.pitch, record.b.formant } };
    state.selected = 0;
    state.sound.mix = record.mix;
    // As the speed control takes it: within its travel.
    state.sound.speedPercent = speed_law::playablePercent (record.speed);
    state.sound.fineTuneCents = juce::jlimit (-SoundSettings::fineTuneLimit, SoundSettings::fineTuneLimit, record.fineTuneCents);
    state.naturalise = record.naturalise;
    state.looping = record.looping;
    state.trainer = record.trainer;
    // The needle is held to 0..frames-1, and to 0 when there are no frames. E.g. 10 s at 48000 Hz
    // in a 5 s file lands on frame 239999, the last.
    state.needle = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, frames - 1), FileRecord::frameAt (record.position, sampleRate));
    return state;
}
} // namespace session_memory
