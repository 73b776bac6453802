#include "Feeder.h"
#include "SampleDecoding.h"
#include "SpeedLaw.h"

#include "Varnel.h"

#include <algorithm>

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

Feeder::Feeder()
    : offeredAudio (std::make_shared<const juce::AudioBuffer<float>>())
{
}

Feeder::~Feeder()
{
    delete offered.exchange (nullptr);
    releaseRetired();
}

void Feeder::offer (std::unique_ptr<PreparedSample> sample)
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
    offeredRate = sample->rate;
    offeredMode = sample->mode;
    // An offer still waiting was never seen by the rendering thread: it is freed here.
    delete offered.exchange (sample.release(), std::memory_order_acq_rel);
}

bool Feeder::offerEngines (std::unique_ptr<PreparedSample> engines)
{
    if (engines == nullptr || engines->audio != offeredAudio || engines->rate != offeredRate)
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

bool Feeder::takeOffer() noexcept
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
        state.store (stopped, std::memory_order_release);
        feedA = { current->engineA };
        feedB = { current->engineB };
        reversed = false;
        playPosition = 0;
        noteChange();
    }
    // Put aside only once nothing here touches it again: the message thread may free it at once.
    retired.store (previous.release(), std::memory_order_release);
    return true;
}

// The engines were replaced under the same audio: the new ones read on from where engine A had
// read to, set up as a start sets them up; the transport goes on as it was.
void Feeder::continueWithNewEngines()
{
    const juce::int64 position = feedA.readPosition;
    feedA = { current->engineA, position };
    feedB = { current->engineB, position };
    applyParameters(); // sets the new engines' settings and the direction
    feedA.lastReversed = feedB.lastReversed = reversed;
    for (EngineFeed* feed : { &feedA, &feedB })
        feed->engine->reset();
}

void Feeder::releaseRetired()
{
    delete retired.exchange (nullptr, std::memory_order_acq_rel);
}

bool Feeder::installSample (PreparedSample::Audio sample, double sampleRate, EngineMode mode)
{
    auto prepared = PreparedSample::prepare (std::move (sample), sampleRate, mode);
    if (prepared == nullptr)
        return false;
    offer (std::move (prepared));
    takeOffer();
    releaseRetired();
    return true;
}

bool Feeder::installSample (juce::AudioBuffer<float>&& sample, double sampleRate, EngineMode mode)
{
    return installSample (std::make_shared<const juce::AudioBuffer<float>> (std::move (sample)), sampleRate, mode);
}

bool Feeder::loadSample (juce::AudioFormatReader& reader, double sampleRate, EngineMode mode)
{
    auto decoded = sample_decoding::decode (reader, [sampleRate] (double) { return sampleRate; });
    return decoded.decoded() && installSample (std::move (decoded.sample), sampleRate, mode);
}

void Feeder::copyControlsFrom (const Feeder& other)
{
    for (auto [to, from] : { std::pair { &pitchA, &other.pitchA }, std::pair { &pitchB, &other.pitchB },
                             std::pair { &formantA, &other.formantA }, std::pair { &formantB, &other.formantB },
                             std::pair { &speedValue, &other.speedValue }, std::pair { &mixAmount, &other.mixAmount } })
        to->store (from->load());
    loopEnabled = other.loopEnabled.load();
    regionStart = other.regionStart.load();
    regionEnd = other.regionEnd.load();
}

void Feeder::setTransportState (int request)
{
    switch (request)
    {
        case startRequest:
            // Refused at once when nothing could play, so the caller sees the refusal.
            if (! canStart (sample().getNumSamples()))
            {
                noteChange();
                return;
            }
            break;

        case stopRequest:
            // Decided now: a stop while paused stops at once, whatever happens to the pause
            // before the request is acted on.
            if (pauseEnabled.load())
                request = stopNowRequest;
            break;

        case stopNowRequest:
            // Cleared now as well: a start posted right after (a save's) must not find them set.
            freezeEnabled = false;
            pauseEnabled = false;
            break;

        default:
            return;
    }
    pendingRequest.store (request, std::memory_order_release);
    // The view follows the request at once (isActive counts it) and again once it is acted on.
    noteChange();
}

bool Feeder::isActive() const noexcept
{
    switch (pendingRequest.load (std::memory_order_acquire))
    {
        case startRequest: return true;
        case stopNowRequest: return false;
        default: return state.load (std::memory_order_acquire) != stopped;
    }
}

void Feeder::applyPendingRequest()
{
    const int request = pendingRequest.exchange (noRequest, std::memory_order_acq_rel);
    // A seek counts only for the playback it was made in, after a start of the same moment.
    const juce::int64 seek = pendingSeek.exchange (noSeek, std::memory_order_acq_rel);
    applyRequest (request);
    if (seek != noSeek && state.load() != stopped)
        feedA.readPosition = feedB.readPosition = seek;
}

void Feeder::applyRequest (int request)
{
    switch (request)
    {
        case startRequest:
            start();
            break;

        case stopNowRequest:
            freezeEnabled = false;
            pauseEnabled = false;
            state.store (stopped, std::memory_order_release);
            break;

        case stopRequest:
            freezeEnabled = false;
            if (state.load() == playing)
                state.store (stopping, std::memory_order_release);
            break;

        default:
            return;
    }
    noteChange();
}

bool Feeder::canStart (juce::int64 frames) const noexcept
{
    // A region shorter than the shortest one would loop a few frames into a constant offset.
    return frames > 0 && regionEnd.load() - regionStart.load() >= std::max ((juce::int64) 1, std::min (minimumRegionFrames, frames));
}

void Feeder::start()
{
    if (current == nullptr || ! canStart (current->numFrames()))
    {
        state.store (stopped, std::memory_order_release);
        return;
    }
    // The engines reset with the settings they are about to play, not those of the last
    // playback: the same settings then always render the same sound.
    applyParameters();
    for (EngineFeed* feed : { &feedA, &feedB })
    {
        feed->engine->reset();
        feed->hasSounded = false;
        // A start is no turn: fresh engines get no cross-fade from the other direction, so a
        // render does not depend on how the previous playback ran.
        feed->lastReversed = reversed;
    }
    const auto [start, end] = region();
    feedA.readPosition = feedB.readPosition = reversed ? end : start;
    state.store (playing, std::memory_order_release);
}

void Feeder::setStartOrPosition (juce::int64 frame)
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

void Feeder::setRegionEnd (juce::int64 frame)
{
    const juce::int64 n = sample().getNumSamples();
    if (n == 0)
        return;
    const juce::int64 v = juce::jlimit ((juce::int64) 0, n, frame);
    // The start always leaves room for the shortest region before the sample's end.
    regionEnd = std::min (n, std::max (v, regionStart.load() + shortestRegionFrames()));
}

void Feeder::applyParameters()
{
    const speed_law::PlaybackSpeed speed = speed_law::playbackSpeed (speedValue.load (std::memory_order_relaxed));
    reversed = speed.reversed;

    for (const auto& [engine, pitch, formant] : { std::tuple { feedA.engine, pitchA.load(), formantA.load() },
                                                  std::tuple { feedB.engine, pitchB.load(), formantB.load() } })
    {
        engine->setPitchSemitones (pitch);
        engine->setFormantSemitones (formant);
        engine->setSpeedPercent (speed.percent);
    }
}

std::pair<juce::int64, juce::int64> Feeder::region() const noexcept
{
    // The two edges are read one after the other while the message thread may be moving them:
    // a region read across two edits is never taken as empty.
    const juce::int64 start = regionStart.load (std::memory_order_acquire);
    return { start, std::max (regionEnd.load (std::memory_order_acquire), start + 1) };
}

// Playing reached the region's edge without looping.
void Feeder::endOfRegion()
{
    state.store (pauseEnabled.load() ? stopped : stopping, std::memory_order_release);
    freezeEnabled = false;
    noteChange();
}

// Builds the engine's next input chunk in the sample's chunk buffer; returns the frames it holds, fewer
// than asked when the region ends without looping.
int Feeder::fillChunk (EngineFeed& feed, int frames)
{
    const juce::AudioBuffer<float>& audio = *current->audio;
    const int channels = audio.getNumChannels();
    const auto [start, end] = region();
    const bool loop = loopEnabled.load();
    const juce::int64 first = (reversed && feed.lastReversed) ? feed.readPosition - (frames - 1) : feed.readPosition;

    int count = 0;
    for (; count < frames; ++count)
    {
        juce::int64 x = first + count;
        if (loop)
        {
            x = wrapIntoRegion (x, start, end);
        }
        else if ((! reversed && x >= end) || (reversed && x <= start))
        {
            endOfRegion();
            break;
        }

        // A backwards chunk can reach past the sample's end: those frames are silence.
        float* frame = current->chunk.get() + (size_t) count * (size_t) channels;
        const bool inside = x >= 0 && x < audio.getNumSamples();
        for (int ch = 0; ch < channels; ++ch)
            frame[ch] = inside ? audio.getSample (ch, (int) x) : 0.0f;
    }
    return count;
}

void Feeder::readIntoChannels (Varnel& engine, juce::AudioBuffer<float>& output, int frames)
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

int Feeder::pullFromEngine (EngineFeed& feed, juce::AudioBuffer<float>& output, int numFrames)
{
    Varnel& engine = *feed.engine;
    // When the other engine has just ended playback, the position it left stands.
    const bool endedBefore = state.load() == stopped;

    // Freeze holds only while playing (a frozen engine must not be flushed) and only once the
    // engine has something to hold (frozen straight after a reset it would never sound).
    auto hold = [&] { return freezeEnabled.load() && state.load() == playing && feed.hasSounded; };
    engine.setFreeze (hold());

    while (state.load() == playing && engine.framesAvailable() < numFrames)
    {
        const int availableBefore = engine.framesAvailable();
        const bool frozen = hold();
        engine.setFreeze (frozen);
        const int wanted = engine.framesNeeded();
        const int count = fillChunk (feed, wanted);

        const int direction = reversed == feed.lastReversed ? (reversed ? varnelReversed : varnelForward)
                                                            : (reversed ? varnelForwardToReversed : varnelReversedToForward);
        engine.writeInput (current->chunk.get(), count, direction);
        feed.lastReversed = reversed;

        if (state.load() != playing)
            break;

        const auto [start, end] = region();
        const bool loop = loopEnabled.load();
        juce::int64& position = feed.readPosition;
        if (reversed)
        {
            if (! frozen)
                position -= wanted;
            if (loop)
                position = wrapIntoRegion (position, start, end);
            else if (position < start)
                position = start;
        }
        else
        {
            if (! frozen)
                position += wanted;
            if (loop)
                position = wrapIntoRegion (position, start, end);
        }

        engine.setFreeze (frozen);
        if (engine.process() > 0)
            feed.hasSounded = true;

        // An engine that neither takes input nor makes output would hold this loop for ever: the
        // block ends short instead, and once nothing is left the playback stops.
        if (wanted == 0 && engine.framesAvailable() == availableBefore)
            break;
    }

    if (! endedBefore)
        playPosition = std::max ((juce::int64) 0, feed.readPosition - numFrames);

    const int currentState = state.load();
    if (currentState == stopped)
    {
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            output.clear (ch, 0, numFrames);
        return numFrames;
    }
    if (currentState == stopping)
    {
        engine.setFreeze (false);
        engine.flush();
    }

    const int available = engine.framesAvailable();
    const int frames = std::min (available, numFrames);
    readIntoChannels (engine, output, frames);
    // Frames the engine could not deliver are silence, not the previous block's leftovers.
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        output.clear (ch, frames, numFrames - frames);

    if (available == 0)
    {
        freezeEnabled = false;
        pauseEnabled = false;
        state.store (stopped, std::memory_order_release);
        noteChange();
        playPosition = regionStart.load();
        feedA.readPosition = feedB.readPosition = regionStart.load();
    }
    return frames;
}

void Feeder::mixInto (juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int frames) const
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

void Feeder::reserveBlocks (int channels, int frames)
{
    const int largest = std::max (frames, (int) offlineBlockFrames);
    for (auto* buffer : { &renderBuffer, &renderBufferB })
        if (buffer->getNumChannels() < channels || buffer->getNumSamples() < largest)
        {
            buffer->setSize (std::max (channels, buffer->getNumChannels()), largest);
            // Written now, so that rendering never meets a page the system has yet to map in.
            buffer->clear();
        }
}

bool Feeder::renderBlock (const juce::AudioSourceChannelInfo& info)
{
    takeOffer();
    applyPendingRequest();
    if (current == nullptr || state.load (std::memory_order_acquire) == stopped || pauseEnabled.load())
    {
        info.clearActiveBufferRegion();
        return false;
    }

    juce::AudioBuffer<float>& device = *info.buffer;
    const int frames = device.getNumSamples();
    const int channels = device.getNumChannels();

    applyParameters();
    const int framesA = pullFromEngine (feedA, device, frames);

    if (renderBuffer.getNumChannels() != channels || renderBuffer.getNumSamples() != frames)
        renderBuffer.setSize (channels, frames, false, false, true);
    pullFromEngine (feedB, renderBuffer, frames);

    mixInto (device, renderBuffer, frames);
    if (framesA < frames)
        for (int ch = 0; ch < channels; ++ch)
            device.clear (ch, framesA, frames - framesA);
    return true;
}

int Feeder::renderOfflineBlock()
{
    takeOffer();
    applyPendingRequest();
    if (current == nullptr)
        return 0;
    // The save renders the region once, whatever the loop setting.
    const bool loop = loopEnabled.exchange (false);
    applyParameters();

    const int channels = current->numChannels();
    for (auto* buffer : { &renderBuffer, &renderBufferB })
        if (buffer->getNumChannels() != channels || buffer->getNumSamples() != offlineBlockFrames)
            buffer->setSize (channels, offlineBlockFrames, false, false, true);

    const int framesA = pullFromEngine (feedA, renderBuffer, offlineBlockFrames);
    pullFromEngine (feedB, renderBufferB, offlineBlockFrames);
    mixInto (renderBuffer, renderBufferB, std::min (offlineBlockFrames, framesA));

    loopEnabled = loop;
    return framesA;
}
