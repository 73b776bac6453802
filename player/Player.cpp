#include "Player.h"
#include "SampleDecoding.h"
#include "SpeedLaw.h"

#include "Varnel.h"

#include <algorithm>
#include <limits>

namespace
{
// A frame outside a looped region, moved into it by whole region lengths.
juce::int64 wrapIntoRegion (juce::int64 frame, juce::int64 start, juce::int64 end) noexcept
{
    const juce::int64 length = end - start;
    const juce::int64 offset = (frame - start) % length;
    return start + (offset < 0 ? offset + length : offset);
}

bool sameToAThousandth (float a, float b)
{
    return (int) (a * 1000.0f) == (int) (b * 1000.0f);
}

// B is heard only when it differs from A: pitches and formants equal to a thousandth of a
// semitone play configuration A alone.
bool configurationsMatch (float pitchA, float formantA, float pitchB, float formantB)
{
    return sameToAThousandth (pitchA, pitchB) && sameToAThousandth (formantA, formantB);
}
} // namespace

Player::Player()
    : offeredAudio (std::make_shared<const juce::AudioBuffer<float>>())
{
}

Player::~Player()
{
    delete offered.exchange (nullptr);
    releaseRetired();
}

void Player::offer (std::unique_ptr<PreparedSample> sample)
{
    if (sample == nullptr)
        return;
    // Frees the slot the rendering thread needs before it can take the offer.
    releaseRetired();

    freezeEnabled = false;
    pauseEnabled = false;
    // Requests and seeks made for the previous sample die with it; those made from now on are
    // for this one, which the rendering thread takes before acting on them.
    pendingRequest = noRequest;
    pendingSeek = noSeek;

    // The region is only ever written by this thread; until the offer is taken the previous
    // sample plays in it, stopped at the next block, silent where it reaches past its end.
    regionStart = 0;
    regionEnd = sample->numFrames();
    offeredAudio = sample->audio;
    offeredFrontier = sample->frontier;
    offeredRate = sample->rate;
    offeredMode = sample->mode;
    // An offer still waiting was never seen by the rendering thread: it is freed here.
    delete offered.exchange (sample.release(), std::memory_order_acq_rel);
}

bool Player::offerEngines (std::unique_ptr<PreparedSample> engines)
{
    if (engines == nullptr || engines->audio != offeredAudio || engines->frontier != offeredFrontier || engines->rate != offeredRate)
        return false;
    releaseRetired();
    offeredMode = engines->mode;

    // The waiting offer is taken back before these are published, so that the rendering thread
    // takes either that one or these, never that one read as these: engines replacing a new
    // sample it has yet to see are that new sample to it.
    const std::unique_ptr<PreparedSample> waiting (offered.exchange (nullptr, std::memory_order_acq_rel));
    engines->replacesEngines = waiting == nullptr || waiting->replacesEngines;
    offered.store (engines.release(), std::memory_order_release);
    return true;
}

bool Player::takeOffer() noexcept
{
    // The sample put aside last time must have been freed, or this one would have nowhere to go.
    if (offered.load (std::memory_order_acquire) == nullptr || retired.load (std::memory_order_acquire) != nullptr)
        return false;

    // Seen a moment ago, the offer may have been taken back since (see offerEngines).
    PreparedSample* incoming = offered.exchange (nullptr, std::memory_order_acq_rel);
    if (incoming == nullptr)
        return false;
    std::unique_ptr<PreparedSample> previous = std::move (current);
    current.reset (incoming);
    if (current->replacesEngines)
        continueWithNewEngines();
    else
    {
        state.store (TransportState::stopped, std::memory_order_release);
        feedA = EngineFeed::startingAt (current->engineA, 0);
        feedB = EngineFeed::startingAt (current->engineB, 0);
        reversed = false;
        playPosition = 0;
        completedPasses = 0;
        crossFadeFrames = std::max (1, (int) std::lround (current->rate * crossFadeSeconds));
        fade.setLength ((int) std::lround (current->rate * fadeSeconds));
        fade.jumpTo (0.0f);
        noteChange();
    }
    // Put aside only once nothing here touches it again: the message thread may free it at once.
    retired.store (previous.release(), std::memory_order_release);
    return true;
}

// The engines were replaced under the same audio: the new ones read on from where engine A had
// read to, set up as a start sets them up; the transport goes on as it was.
void Player::continueWithNewEngines()
{
    const juce::int64 position = feedA.readPosition;
    feedA = EngineFeed::startingAt (current->engineA, position);
    feedB = EngineFeed::startingAt (current->engineB, position);
    applyParameters(); // sets the new engines' settings and the direction
    feedA.lastReversed = feedB.lastReversed = reversed;
    for (EngineFeed* feed : { &feedA, &feedB })
        feed->engine->reset();
}

void Player::releaseRetired()
{
    delete retired.exchange (nullptr, std::memory_order_acq_rel);
}

bool Player::installSample (PreparedSample::Audio sample, double sampleRate, EngineMode mode, PreparedSample::Frontier frontier)
{
    auto prepared = PreparedSample::prepare (std::move (sample), sampleRate, mode, std::move (frontier));
    if (prepared == nullptr)
        return false;
    offer (std::move (prepared));
    takeOffer();
    releaseRetired();
    return true;
}

bool Player::installSample (juce::AudioBuffer<float>&& sample, double sampleRate, EngineMode mode)
{
    return installSample (std::make_shared<const juce::AudioBuffer<float>> (std::move (sample)), sampleRate, mode);
}

bool Player::loadSample (juce::AudioFormatReader& reader, double sampleRate, EngineMode mode)
{
    auto decoded = sample_decoding::decode (reader, [sampleRate] (double) { return sampleRate; });
    return decoded.decoded() && installSample (std::move (decoded.sample), sampleRate, mode);
}

void Player::copyControlsFrom (const Player& other)
{
    for (auto [to, from] : { std::pair { &pitchA, &other.pitchA }, std::pair { &pitchB, &other.pitchB },
                             std::pair { &formantA, &other.formantA }, std::pair { &formantB, &other.formantB },
                             std::pair { &speedPercent, &other.speedPercent }, std::pair { &mixAmount, &other.mixAmount } })
        to->store (from->load());
    loopEnabled = other.loopEnabled.load();
    regionStart = other.regionStart.load();
    regionEnd = other.regionEnd.load();
    offlinePasses = other.offlinePasses.load();
    postedPassSpeeds = other.postedPassSpeeds;
    passSpeedsMailbox.publish (postedPassSpeeds);
}

void Player::setPassSpeeds (const SpeedTrainer& trainer)
{
    postedPassSpeeds = trainer;
    passSpeedsMailbox.publish (postedPassSpeeds);
}

void Player::clearPassSpeeds()
{
    postedPassSpeeds.reset();
    passSpeedsMailbox.publish (postedPassSpeeds);
}

void Player::setTransportState (TransportRequest request)
{
    switch (request)
    {
        case TransportRequest::start:
            // Refused at once when nothing could play, so the caller sees the refusal.
            if (! canStart (sample().getNumSamples()))
            {
                noteChange();
                return;
            }
            break;

        case TransportRequest::stop:
            // Decided now: a stop while paused stops at once, whatever happens to the pause
            // before the request is acted on.
            if (pauseEnabled.load())
                request = TransportRequest::stopNow;
            break;

        case TransportRequest::stopNow:
            // Cleared now as well: a start posted right after (a save's) must not find them set.
            freezeEnabled = false;
            pauseEnabled = false;
            break;
    }
    pendingRequest.store ((int) request, std::memory_order_release);
    // The view follows the request at once (isActive counts it) and again once it is acted on.
    noteChange();
}

bool Player::isActive() const noexcept
{
    switch (pendingRequest.load (std::memory_order_acquire))
    {
        case (int) TransportRequest::start: return true;
        case (int) TransportRequest::stopNow: return false;
        default: return state.load (std::memory_order_acquire) != TransportState::stopped;
    }
}

void Player::applyPendingRequest()
{
    // Kept as it was while the message thread is in the middle of publishing new ones.
    passSpeedsMailbox.read (passSpeeds);
    const int request = pendingRequest.exchange (noRequest, std::memory_order_acq_rel);
    // A seek counts only for the playback it was made in, after a start of the same moment.
    const juce::int64 frame = pendingSeek.exchange (noSeek, std::memory_order_acq_rel);
    applyRequest (request);
    if (frame != noSeek && state.load() != TransportState::stopped)
        seek (frame);
}

void Player::seek (juce::int64 frame) noexcept
{
    const auto [start, end] = region();
    if (loopEnabled.load() && (frame < start || frame >= end))
        frame = wrapIntoRegion (frame, start, end);
    for (EngineFeed* feed : { &feedA, &feedB })
    {
        feed->crossFade = crossFadeAway (*feed, feed->readPosition);
        feed->readPosition = frame;
        beginPasses (*feed);
    }
    completedPasses = 0;
}

// The stream the feed plays from `from` on, to fade out as it was mixed, for as long as the
// sample reaches.
Player::CrossFade Player::crossFadeAway (const EngineFeed& feed, juce::int64 from) const noexcept
{
    CrossFade fade;
    if (feed.crossFade.isActive())
        fade = { feed.crossFade.from, from, feed.crossFade.newWeight(), 0, 0 };
    else
        fade = { from, from - (reversed ? -1 : 1) * feed.leadDistance, feed.leadWeight, 0, 0 };
    const juce::int64 room = reversed ? std::min (fade.from, fade.alsoFrom) + 1
                                      : current->numFrames() - std::max (fade.from, fade.alsoFrom);
    fade.length = (int) std::clamp (room, (juce::int64) 0, (juce::int64) crossFadeFrames);
    return fade;
}

void Player::beginPasses (EngineFeed& feed) noexcept
{
    feed.passes = 0;
    feed.passPercent = passSpeeds ? (float) passSpeeds->speedForRepeat (0) : 0.0f;
}

void Player::applyRequest (int request)
{
    switch (request)
    {
        case (int) TransportRequest::start:
            start();
            break;

        case (int) TransportRequest::stopNow:
            freezeEnabled = false;
            pauseEnabled = false;
            state.store (TransportState::stopped, std::memory_order_release);
            break;

        case (int) TransportRequest::stop:
            freezeEnabled = false;
            if (state.load() == TransportState::playing)
                state.store (TransportState::stopping, std::memory_order_release);
            break;

        default:
            return;
    }
    noteChange();
}

bool Player::canStart (juce::int64 frames) const noexcept
{
    // A region shorter than the shortest one would loop a few frames into a constant offset.
    return frames > 0 && regionEnd.load() - regionStart.load() >= std::max ((juce::int64) 1, std::min (minimumRegionFrames, frames));
}

void Player::start()
{
    if (current == nullptr || ! canStart (current->numFrames()))
    {
        state.store (TransportState::stopped, std::memory_order_release);
        return;
    }
    // The engines reset with the settings they are about to play, not those of the last
    // playback: the same settings then always render the same sound.
    for (EngineFeed* feed : { &feedA, &feedB })
        beginPasses (*feed);
    applyParameters();
    const auto [start, end] = region();
    for (EngineFeed* feed : { &feedA, &feedB })
    {
        feed->engine->reset();
        feed->hasSounded = false;
        // A start is no turn: fresh engines get no cross-fade from the other direction, so a
        // render does not depend on how the previous playback ran.
        feed->lastReversed = reversed;
        feed->crossFade = {};
        feed->inputEnded = false;
        feed->readPosition = reversed ? end - 1 : start;
    }
    regionEnded = false;
    completedPasses = 0;
    fade.jumpTo (0.0f);
    fade.fadeTo (1.0f);
    state.store (TransportState::playing, std::memory_order_release);
}

void Player::setStartOrPosition (juce::int64 frame)
{
    const juce::int64 n = sample().getNumSamples();
    if (n == 0)
        return;
    const juce::int64 v = juce::jlimit ((juce::int64) 0, n, frame);

    if (! isActive())
    {
        // A start at or just before the end (a click right of the region) starts a new region
        // there, running to the sample's end.
        const juce::int64 shortest = shortestRegionFrames();
        if (regionEnd.load() - v < shortest)
        {
            regionEnd = n;
            regionStart = std::min (v, n - shortest);
        }
        else
        {
            regionStart = v;
        }
    }
    else
    {
        // The rendering thread moves the read positions at its next block.
        pendingSeek.store (v, std::memory_order_release);
    }
}

void Player::setRegionEnd (juce::int64 frame)
{
    const juce::int64 n = sample().getNumSamples();
    if (n == 0)
        return;
    const juce::int64 v = juce::jlimit ((juce::int64) 0, n, frame);
    // The start always leaves room for the shortest region before the sample's end.
    regionEnd = std::min (n, std::max (v, regionStart.load() + shortestRegionFrames()));
}

void Player::setRegion (juce::int64 start, juce::int64 end)
{
    const juce::int64 n = sample().getNumSamples();
    if (n == 0)
        return;
    const juce::int64 shortest = shortestRegionFrames();
    const juce::int64 newStart = juce::jlimit ((juce::int64) 0, n - shortest, start);
    const juce::int64 newEnd = juce::jlimit (newStart + shortest, n, end);
    // The edge that moves away from the other goes first, so that a block reading between the
    // two stores sees a region no smaller than either.
    if (newStart >= regionEnd.load())
    {
        regionEnd = newEnd;
        regionStart = newStart;
    }
    else
    {
        regionStart = newStart;
        regionEnd = newEnd;
    }
}

void Player::applyParameters()
{
    reversed = speed_law::playsBackwards (speedPercent.load (std::memory_order_relaxed));

    for (const auto& [feed, pitch, formant] : { std::tuple { &feedA, pitchA.load(), formantA.load() },
                                                std::tuple { &feedB, pitchB.load(), formantB.load() } })
    {
        feed->engine->setPitchSemitones (pitch);
        feed->engine->setFormantSemitones (formant);
        feed->engine->setSpeedPercent (speedPercentFor (*feed));
    }
}

float Player::speedPercentFor (const EngineFeed& feed) const noexcept
{
    return feed.passPercent > 0.0f ? feed.passPercent : std::abs (speedPercent.load (std::memory_order_relaxed));
}

std::pair<juce::int64, juce::int64> Player::region() const noexcept
{
    // The two edges are read one after the other while the message thread may be moving them:
    // a region read across two edits is never taken as empty.
    const juce::int64 start = regionStart.load (std::memory_order_acquire);
    return { start, std::max (regionEnd.load (std::memory_order_acquire), start + 1) };
}

// Playing reached the region's edge without looping.
void Player::endOfRegion()
{
    regionEnded = true;
    state.store (pauseEnabled.load() ? TransportState::stopped : TransportState::stopping, std::memory_order_release);
    freezeEnabled = false;
    noteChange();
}

// Builds the engine's next input chunk in the sample's chunk buffer, in playing order (reversed
// for backwards play, which the engine reverses again); returns the frames it holds: fewer than
// asked when the region ends without looping, or when a wrap comes, which begins a chunk of its
// own so that the new pass's speed applies from its first frame. Moves the feed on only when
// `advance` (a frozen engine is fed the same frames again).
int Player::fillChunk (EngineFeed& feed, int frames, bool advance)
{
    if (reversed && ! feed.lastReversed)
        return fillTurnChunk (feed, frames, advance);

    const juce::AudioBuffer<float>& audio = *current->audio;
    const int channels = audio.getNumChannels();
    const juce::int64 sampleFrames = audio.getNumSamples();
    // Frames not decoded yet read as silence: the wait for them (see waitsForDecoding) keeps
    // playback from coming this far.
    const juce::int64 readable = current->decodedFrames();
    auto sampleAt = [&] (juce::int64 x, int ch) { return x >= 0 && x < readable ? audio.getSample (ch, (int) x) : 0.0f; };

    const auto [start, end] = region();
    const juce::int64 length = end - start;
    const int step = reversed ? -1 : 1;
    const juce::int64 exitFrame = reversed ? start - 1 : end; // the frame after the region's last
    // A wrap cross-fades with the sound around the region: over `before` frames ahead of it the
    // sound leading into the region's first frame fades in; where there is not enough of that,
    // over `after` frames past it the sound following the region's last frame fades out.
    const juce::int64 leadIn = reversed ? sampleFrames - end : start;
    const juce::int64 runOut = reversed ? start : sampleFrames - end;
    const int before = (int) std::min ({ (juce::int64) crossFadeFrames, leadIn, length / 2 });
    const int after = (int) std::min ({ (juce::int64) (crossFadeFrames - before), runOut, length / 2 });

    EngineFeed next = feed;
    auto wrapsAtExit = [&] { return looping && (passLimit == 0 || next.passes + 1 < passLimit); };
    float* const chunk = current->chunk.get();
    int count = 0;
    for (; count < frames; ++count)
    {
        juce::int64 x = next.readPosition;
        if (x < start || x >= end)
        {
            if (x == exitFrame && wrapsAtExit())
            {
                if (count > 0)
                    break;
                ++next.passes;
                next.crossFade = { x, x, 0.0f, before, before + after };
                x -= step * length;
                next.passPercent = passSpeeds ? (float) passSpeeds->speedForRepeat (next.passes) : 0.0f;
                if (advance)
                    next.engine->setSpeedPercent (speedPercentFor (next));
            }
            else if (looping && x != exitFrame)
            {
                // The region moved away from the read position: over to where it wraps to.
                next.crossFade = crossFadeAway (next, x);
                x = wrapIntoRegion (x, start, end);
            }
            else if (reversed ? x < start : x >= end)
            {
                next.inputEnded = true;
                endOfRegion();
                break;
            }
        }

        const juce::int64 toExit = reversed ? x - start + 1 : end - x;
        const float leadWeight = toExit <= before && wrapsAtExit() ? ((float) (before - toExit) + 0.5f) / (float) (before + after) : 0.0f;
        const juce::int64 leadFrame = x - step * length;
        CrossFade& crossFade = next.crossFade;
        const bool fading = crossFade.isActive();
        const float newWeight = fading ? crossFade.newWeight() : 1.0f;

        float* frame = chunk + (size_t) count * (size_t) channels;
        for (int ch = 0; ch < channels; ++ch)
        {
            float value = sampleAt (x, ch);
            if (leadWeight > 0.0f)
                value += (sampleAt (leadFrame, ch) - value) * leadWeight;
            if (fading)
            {
                const float oldFrom = sampleAt (crossFade.from, ch);
                const float old = oldFrom + (sampleAt (crossFade.alsoFrom, ch) - oldFrom) * crossFade.alsoWeight;
                value = old + (value - old) * newWeight;
            }
            frame[ch] = value;
        }
        if (fading)
        {
            crossFade.from += step;
            crossFade.alsoFrom += step;
            ++crossFade.done;
        }
        next.leadWeight = leadWeight;
        next.leadDistance = leadWeight > 0.0f ? length : 0;
        next.readPosition = x + step;
    }

    if (reversed)
        reverseChunk (count);
    if (advance)
        feed = next;
    return count;
}

// A turn to backwards: the chunk is read on forwards from the read position and the engine
// blends it into its own reverse, which ends at that position; backwards play goes on from the
// frame before it.
int Player::fillTurnChunk (EngineFeed& feed, int frames, bool advance)
{
    const juce::AudioBuffer<float>& audio = *current->audio;
    const int channels = audio.getNumChannels();
    const auto [start, end] = region();
    const bool loop = looping;
    const juce::int64 readable = current->decodedFrames();
    for (int count = 0; count < frames; ++count)
    {
        const juce::int64 x = loop ? wrapIntoRegion (feed.readPosition + count, start, end) : feed.readPosition + count;
        // Past the sample's end, or what is decoded of it, there is only silence.
        float* frame = current->chunk.get() + (size_t) count * (size_t) channels;
        const bool inside = x >= 0 && x < readable;
        for (int ch = 0; ch < channels; ++ch)
            frame[ch] = inside ? audio.getSample (ch, (int) x) : 0.0f;
    }
    if (advance)
    {
        const juce::int64 previous = feed.readPosition - 1;
        feed.readPosition = loop && previous < start ? wrapIntoRegion (previous, start, end) : previous;
        feed.crossFade = {};
    }
    return frames;
}

void Player::reverseChunk (int frames) noexcept
{
    const int channels = current->numChannels();
    float* const chunk = current->chunk.get();
    for (int i = 0, j = frames - 1; i < j; ++i, --j)
        std::swap_ranges (chunk + (size_t) i * (size_t) channels, chunk + (size_t) (i + 1) * (size_t) channels,
                          chunk + (size_t) j * (size_t) channels);
}

void Player::readIntoChannels (Varnel& engine, juce::AudioBuffer<float>& output, int frames)
{
    const int channels = current->numChannels();
    const int outputChannels = output.getNumChannels();
    const int shared = std::min (outputChannels, channels);
    const int framesPerRead = current->chunkCapacity / channels;
    float* const chunk = current->chunk.get();

    for (int done = 0; done < frames;)
    {
        const int count = std::min (framesPerRead, frames - done);
        engine.readOutput (chunk, count);
        for (int ch = 0; ch < outputChannels; ++ch)
        {
            // A mono sample plays on every device channel; surplus sample channels are dropped.
            const int source = std::min (ch, shared - 1);
            float* out = output.getWritePointer (ch, done);
            for (int i = 0; i < count; ++i)
                out[i] = chunk[(size_t) i * (size_t) channels + (size_t) source];
        }
        done += count;
    }
}

// Gives the engine input until it holds a block's output, while playing; pushes its remaining
// input through, while stopping.
void Player::feedEngine (EngineFeed& feed, int numFrames)
{
    Varnel& engine = *feed.engine;
    // Freeze holds only while playing (a frozen engine must not be flushed) and only once the
    // engine has something to hold (frozen straight after a reset it would never sound).
    auto hold = [&] { return freezeEnabled.load() && state.load() == TransportState::playing && feed.hasSounded; };
    engine.setFreeze (hold());

    while (isFeeding (feed) && engine.framesAvailable() < numFrames)
    {
        const int availableBefore = engine.framesAvailable();
        const bool frozen = hold();
        engine.setFreeze (frozen);
        const int wanted = engine.framesNeeded();
        const int count = fillChunk (feed, wanted, ! frozen);

        const int direction = reversed == feed.lastReversed ? (reversed ? varnelReversed : varnelForward)
                                                            : (reversed ? varnelForwardToReversed : varnelReversedToForward);
        engine.writeInput (current->chunk.get(), count, direction);
        feed.lastReversed = reversed;
        if (! isFeeding (feed))
            break;

        engine.setFreeze (frozen);
        if (engine.process() > 0)
            feed.hasSounded = true;

        // An engine that neither takes input nor makes output would hold this loop for ever: the
        // block ends short instead, and once nothing is left the playback stops.
        if (wanted == 0 && engine.framesAvailable() == availableBefore)
            break;
    }

    if (state.load() == TransportState::stopping && ! isFeeding (feed))
    {
        feed.inputEnded = true;
        engine.setFreeze (false);
        engine.flush();
    }
}

// Playing, or stopping at the region's end while this engine has yet to be given all of it.
bool Player::isFeeding (const EngineFeed& feed) const noexcept
{
    const auto now = state.load();
    return now == TransportState::playing || (now == TransportState::stopping && regionEnded && ! feed.inputEnded);
}

int Player::readFromEngine (EngineFeed& feed, juce::AudioBuffer<float>& output, int numFrames)
{
    const int frames = std::min (feed.engine->framesAvailable(), numFrames);
    readIntoChannels (*feed.engine, output, frames);
    // Frames the engine could not deliver are silence, not the previous block's leftovers.
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        output.clear (ch, frames, numFrames - frames);
    return frames;
}

// Up to numFrames frames of A's output into `a` and B's into `b`, mixed into `a` and faded;
// returns how many frames of `a` are valid.
int Player::renderMix (juce::AudioBuffer<float>& a, juce::AudioBuffer<float>& b, int numFrames)
{
    feedEngine (feedA, numFrames);
    feedEngine (feedB, numFrames);
    if (state.load() == TransportState::stopped)
        return 0;
    playPosition = std::max ((juce::int64) 0, feedA.readPosition - numFrames);
    completedPasses = feedA.passes;

    int frames = numFrames;
    int steadyFrames = numFrames; // before the fade of a stop's last frames begins
    int left = 0;
    if (state.load() == TransportState::stopping)
    {
        // What both engines still hold once their input is over is what is left to play; its
        // last frames fade to nothing.
        auto leftIn = [] (const EngineFeed& feed) { return feed.inputEnded ? feed.engine->framesAvailable() : std::numeric_limits<int>::max(); };
        left = std::min (leftIn (feedA), leftIn (feedB));
        if (left == 0)
        {
            finishPlayback();
            return 0;
        }
        frames = std::min (numFrames, left);
        if (fade.target() != 0.0f)
            steadyFrames = std::max (0, left - fade.length());
    }

    const int framesA = readFromEngine (feedA, a, frames);
    readFromEngine (feedB, b, frames);
    mixInto (a, b, framesA);
    if (steadyFrames < framesA)
    {
        fade.apply (a, 0, steadyFrames);
        fade.fadeOutOver (left - steadyFrames);
        fade.apply (a, steadyFrames, framesA - steadyFrames);
    }
    else
        fade.apply (a, 0, framesA);
    return framesA;
}

// The remaining output has played: the next start is at the region's start.
void Player::finishPlayback()
{
    freezeEnabled = false;
    pauseEnabled = false;
    state.store (TransportState::stopped, std::memory_order_release);
    noteChange();
    playPosition = regionStart.load();
    feedA.readPosition = feedB.readPosition = regionStart.load();
}

void Player::mixInto (juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int frames) const
{
    const float g = configurationsMatch (pitchA.load(), formantA.load(), pitchB.load(), formantB.load()) ? 0.0f : mixAmount.load();
    const int channels = std::min (a.getNumChannels(), b.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
    {
        float* out = a.getWritePointer (ch);
        const float* other = b.getReadPointer (ch);
        for (int i = 0; i < frames; ++i)
            out[i] = out[i] + (other[i] - out[i]) * g;
    }
}

void Player::reserveBlocks (int channels, int frames)
{
    const int largest = std::max (frames, (int) offlineBlockFrames);
    for (auto* buffer : { &renderBuffer, &renderBufferB })
        if (buffer->getNumChannels() < channels || buffer->getNumSamples() < largest)
        {
            buffer->setSize (std::max (channels, buffer->getNumChannels()), largest);
            // Written now, so that rendering never meets a page the system has yet to map in.
            buffer->clear();
        }
    reservedFrames = std::max (reservedFrames, largest);
}

bool Player::renderBlock (const juce::AudioSourceChannelInfo& info)
{
    takeOffer();
    applyPendingRequest();
    const bool paused = pauseEnabled.load() || waitsForDecoding();
    if (current == nullptr || state.load (std::memory_order_acquire) == TransportState::stopped || (paused && fade.isSilent()))
    {
        info.clearActiveBufferRegion();
        return false;
    }

    juce::AudioBuffer<float>& device = *info.buffer;
    const int frames = device.getNumSamples();
    const int channels = device.getNumChannels();

    looping = loopEnabled.load();
    passLimit = 0;
    applyParameters();
    // A stop's last frames fade out by themselves; a pause during them silences the rest.
    if (state.load() == TransportState::playing || paused)
        fade.fadeTo (paused ? 0.0f : 1.0f);

    // A block longer than the buffers were reserved for is rendered in slices of their size: the
    // audio thread never grows a buffer.
    const int sliceFrames = reservedFrames > 0 ? reservedFrames : frames;
    int rendered = 0;
    while (rendered < frames)
    {
        const int slice = std::min (sliceFrames, frames - rendered);
        // A pause takes from the engines only what its fade plays, so that a resume goes on from there.
        const int wanted = paused ? std::min (slice, fade.framesUntilSilent()) : slice;
        if (wanted == 0)
            break;
        // Refers to the device's channels: no copy, and no allocation for up to 32 channels.
        juce::AudioBuffer<float> part (device.getArrayOfWritePointers(), channels, rendered, slice);
        renderBuffer.setSize (channels, slice, false, false, true);
        const int sliceRendered = renderMix (part, renderBuffer, wanted);
        rendered += sliceRendered;
        if (sliceRendered < slice)
            break;
    }
    for (int ch = 0; ch < channels; ++ch)
        device.clear (ch, rendered, frames - rendered);
    return true;
}

// Whether playing on would soon read past what is decoded of a sample still being decoded: it
// then holds as a pause does, fading out and keeping its place, until enough more is there.
bool Player::waitsForDecoding() noexcept
{
    bool waiting = false;
    if (current != nullptr && current->isDecoding() && state.load() != TransportState::stopped)
    {
        // What the engines may take in a few blocks at the fastest speed; twice that to go on
        // again, so that a resume does not stop at once.
        const double seconds = waitingForDecoding.load (std::memory_order_relaxed) ? 2.0 * decodingLeadSeconds : decodingLeadSeconds;
        auto farthest = [] (const EngineFeed& feed) {
            const CrossFade& fading = feed.crossFade;
            return std::max (feed.readPosition, fading.isActive() ? std::max (fading.from, fading.alsoFrom) : 0);
        };
        const juce::int64 end = regionEnd.load();
        juce::int64 needed = std::max (farthest (feedA), farthest (feedB)) + (juce::int64) (current->rate * seconds);
        // A backwards loop wraps to the region's end; nothing past the end is read but what a
        // wrap fades out.
        if (reversed && looping)
            needed = std::max (needed, end);
        waiting = std::min (needed, end + crossFadeFrames) > current->decodedFrames();
    }
    waitingForDecoding.store (waiting, std::memory_order_relaxed);
    return waiting;
}

int Player::renderOfflineBlock()
{
    takeOffer();
    applyPendingRequest();
    if (current == nullptr || state.load() == TransportState::stopped)
        return 0;
    // A save renders the region once, or the passes asked for, whatever the loop setting.
    passLimit = std::max (1, offlinePasses.load());
    looping = passLimit > 1;
    applyParameters();

    const int channels = current->numChannels();
    for (auto* buffer : { &renderBuffer, &renderBufferB })
        if (buffer->getNumChannels() != channels || buffer->getNumSamples() != offlineBlockFrames)
            buffer->setSize (channels, offlineBlockFrames, false, false, true);
    return renderMix (renderBuffer, renderBufferB, offlineBlockFrames);
}
