#include "WaveToVarnel.h"
#include "SampleDecoding.h"
#include "SpeedLaw.h"

#include "Varnel.h"

#include <algorithm>

namespace
{
bool enginesCanServe (int deviceRate, int channels)
{
    return deviceRate >= varnelLowestSampleRate && deviceRate <= varnelHighestSampleRate && channels >= 1
        && channels <= varnelMaxChannels;
}

// The most input frames an engine can ask for at once: two frames after a reset, and at the
// fastest speed over the lowest pitch (400 % at -24 semitones, a ratio of 16) the credit of two
// hops' worth of tags each worth 16 hops, plus the carried credit.
int largestInputRequest (int deviceRate)
{
    const int frameSize = deviceRate <= 48000 ? 1024 : deviceRate <= 87999 ? 2048 : 4096;
    const int hop = frameSize / 4;
    return std::max (2 * frameSize, (2 * 16 + 2) * hop);
}

int mixingFactorIsZero (float pitchA, float pitchB)
{
    // Pitches equal to a thousandth of a semitone play configuration A alone.
    return (int) (pitchA * 1000.0f) == (int) (pitchB * 1000.0f);
}
} // namespace

WaveToVarnel::WaveToVarnel() = default;

WaveToVarnel::~WaveToVarnel()
{
    destroyEngines();
}

void WaveToVarnel::destroyEngines()
{
    if (engineA != nullptr)
        destroyVarnel (&engineA);
    if (engineB != nullptr)
        destroyVarnel (&engineB);
}

bool WaveToVarnel::loadSample (juce::AudioFormatReader& reader, double deviceSampleRate)
{
    // Nothing is decoded for engines that could not serve it.
    if (! enginesCanServe ((int) deviceSampleRate, (int) reader.numChannels))
        return false;
    auto decoded = sample_decoding::decode (reader, [deviceSampleRate] (double) { return deviceSampleRate; });
    return decoded.decoded() && installSample (std::move (decoded.sample), deviceSampleRate);
}

bool WaveToVarnel::installSample (juce::AudioBuffer<float>&& sample, double deviceSampleRate)
{
    const int channels = sample.getNumChannels();
    const int deviceRate = (int) deviceSampleRate;
    if (! enginesCanServe (deviceRate, channels))
        return false;

    // Make the new engines first: a load that cannot get them replaces nothing.
    Varnel* newA = nullptr;
    Varnel* newB = nullptr;
    if (createVarnel (&newA, deviceRate, channels, 1) != varnelOk
        || createVarnel (&newB, deviceRate, channels, 1) != varnelOk)
    {
        destroyVarnel (&newA);
        destroyVarnel (&newB);
        return false;
    }

    freezeEnabled = false;
    pauseEnabled = false;
    // Requests and seeks made for the previous sample die with it.
    pendingRequest = noRequest;
    pendingSeek = noSeek;
    state.store (stopped, std::memory_order_release);
    sendChangeMessage();

    feedA.readPosition = feedB.readPosition = 0;
    regionStart = 0;
    sampleStore = std::move (sample);
    regionEnd = sampleStore.getNumSamples();

    destroyEngines();
    engineA = newA;
    engineB = newB;
    feedA.lastReversed = feedB.lastReversed = false;
    feedA.hasSounded = feedB.hasSounded = false;

    interleaveCapacity = std::max (largestInputRequest (deviceRate), offlineBlockFrames) * channels;
    interleaveBuffer.allocate ((size_t) interleaveCapacity, true);
    return true;
}

void WaveToVarnel::setTransportState (int request)
{
    switch (request)
    {
        case startRequest:
            // Refused at once when nothing could play, so the caller sees the refusal.
            if (! canStart())
            {
                sendChangeMessage();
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
    // Listeners see the request at once (isActive counts it) and again once it is acted on.
    sendChangeMessage();
}

bool WaveToVarnel::isActive() const noexcept
{
    switch (pendingRequest.load (std::memory_order_acquire))
    {
        case startRequest: return true;
        case stopNowRequest: return false;
        default: return state.load (std::memory_order_acquire) != stopped;
    }
}

void WaveToVarnel::applyPendingRequest()
{
    const int request = pendingRequest.exchange (noRequest, std::memory_order_acq_rel);
    // A seek counts only for the playback it was made in, after a start of the same moment.
    const juce::int64 seek = pendingSeek.exchange (noSeek, std::memory_order_acq_rel);
    applyRequest (request);
    if (seek != noSeek && state.load() != stopped)
        feedA.readPosition = feedB.readPosition = seek;
}

void WaveToVarnel::applyRequest (int request)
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
    sendChangeMessage();
}

bool WaveToVarnel::canStart() const noexcept
{
    // A region shorter than the shortest one would loop a few frames into a constant offset.
    return engineA != nullptr && regionEnd.load() - regionStart.load() >= std::max ((juce::int64) 1, shortestRegionFrames());
}

void WaveToVarnel::start()
{
    if (! canStart())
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
    feedA.readPosition = feedB.readPosition = reversed ? regionEnd.load() : regionStart.load();
    state.store (playing, std::memory_order_release);
}

void WaveToVarnel::setStartOrPosition (juce::int64 frame)
{
    const juce::int64 n = numStoredFrames();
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

void WaveToVarnel::setRegionEnd (juce::int64 frame)
{
    const juce::int64 n = numStoredFrames();
    if (n == 0)
        return;
    const juce::int64 v = juce::jlimit ((juce::int64) 0, n, frame);
    // The start always leaves room for the shortest region before the sample's end.
    regionEnd = std::min (n, std::max (v, regionStart.load() + shortestRegionFrames()));
}

void WaveToVarnel::applyParameters()
{
    const speed_law::PlaybackSpeed speed = speed_law::playbackSpeed (speedValue.load (std::memory_order_relaxed));
    reversed = speed.reversed;

    for (const auto& [engine, pitch, formant] : { std::tuple { engineA, pitchA.load(), formantA.load() },
                                                  std::tuple { engineB, pitchB.load(), formantB.load() } })
    {
        engine->setPitchSemitones (pitch);
        engine->setFormantSemitones (formant);
        engine->setSpeedPercent (speed.percent);
    }
}

// Playing reached the region's edge without looping.
void WaveToVarnel::endOfRegion()
{
    state.store (pauseEnabled.load() ? stopped : stopping, std::memory_order_release);
    freezeEnabled = false;
    sendChangeMessage();
}

// Builds the engine's next input chunk in interleaveBuffer; returns the frames it holds, fewer
// than asked when the region ends without looping.
int WaveToVarnel::fillChunk (EngineFeed& feed, int frames)
{
    const int channels = sampleStore.getNumChannels();
    const juce::int64 start = regionStart.load(), end = regionEnd.load();
    const juce::int64 length = end - start;
    const bool loop = loopEnabled.load();
    const juce::int64 first = (reversed && feed.lastReversed) ? feed.readPosition - (frames - 1) : feed.readPosition;

    int count = 0;
    for (; count < frames; ++count)
    {
        juce::int64 x = first + count;
        if (loop)
        {
            while (x >= end)
                x -= length;
            while (x < start)
                x += length;
        }
        else if ((! reversed && x >= end) || (reversed && x <= start))
        {
            endOfRegion();
            break;
        }

        // A backwards chunk can reach past the sample's end: those frames are silence.
        float* frame = interleaveBuffer.get() + (size_t) count * (size_t) channels;
        const bool inside = x >= 0 && x < numStoredFrames();
        for (int ch = 0; ch < channels; ++ch)
            frame[ch] = inside ? sampleStore.getSample (ch, (int) x) : 0.0f;
    }
    return count;
}

void WaveToVarnel::readIntoChannels (Varnel& engine, juce::AudioBuffer<float>& output, int frames)
{
    const int channels = sampleStore.getNumChannels();
    const int outputChannels = output.getNumChannels();
    const int shared = std::min (outputChannels, channels);
    const int framesPerRead = interleaveCapacity / channels;

    for (int done = 0; done < frames;)
    {
        const int count = std::min (framesPerRead, frames - done);
        engine.readOutput (interleaveBuffer.get(), count);
        for (int ch = 0; ch < outputChannels; ++ch)
        {
            // A mono sample plays on every device channel; surplus sample channels are dropped.
            const int source = std::min (ch, shared - 1);
            float* out = output.getWritePointer (ch, done);
            for (int i = 0; i < count; ++i)
                out[i] = interleaveBuffer[(size_t) i * (size_t) channels + (size_t) source];
        }
        done += count;
    }
}

int WaveToVarnel::pullFromEngine (EngineFeed& feed, juce::AudioBuffer<float>& output, int numFrames)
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
        const bool frozen = hold();
        engine.setFreeze (frozen);
        const int wanted = engine.framesNeeded();
        const int count = fillChunk (feed, wanted);

        const int direction = reversed == feed.lastReversed ? (reversed ? varnelReversed : varnelForward)
                                                            : (reversed ? varnelForwardToReversed : varnelReversedToForward);
        engine.writeInput (interleaveBuffer.get(), count, direction);
        feed.lastReversed = reversed;

        if (state.load() != playing)
            break;

        const juce::int64 start = regionStart.load(), end = regionEnd.load();
        const bool loop = loopEnabled.load();
        juce::int64& position = feed.readPosition;
        if (reversed)
        {
            if (! frozen)
                position -= wanted;
            if (loop)
                while (position < start)
                    position += end - start;
            else if (position < start)
                position = start;
        }
        else
        {
            if (! frozen)
                position += wanted;
            if (loop)
                while (position >= end)
                    position -= end - start;
        }

        engine.setFreeze (frozen);
        if (engine.process() > 0)
            feed.hasSounded = true;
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
        sendChangeMessage();
        playPosition = regionStart.load();
        feedA.readPosition = feedB.readPosition = regionStart.load();
    }
    return frames;
}

void WaveToVarnel::mixInto (juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int frames) const
{
    const float g = mixingFactorIsZero (pitchA.load(), pitchB.load()) ? 0.0f : mixAmount.load();
    const int channels = std::min (a.getNumChannels(), b.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
    {
        float* out = a.getWritePointer (ch);
        const float* other = b.getReadPointer (ch);
        for (int i = 0; i < frames; ++i)
            out[i] = out[i] + (other[i] - out[i]) * g;
    }
}

void WaveToVarnel::reserveBlocks (int channels, int frames)
{
    const int largest = std::max (frames, (int) offlineBlockFrames);
    for (auto* buffer : { &renderBuffer, &renderBufferB })
        if (buffer->getNumChannels() < channels || buffer->getNumSamples() < largest)
            buffer->setSize (std::max (channels, buffer->getNumChannels()), largest);
}

bool WaveToVarnel::renderBlock (const juce::AudioSourceChannelInfo& info)
{
    applyPendingRequest();
    if (state.load (std::memory_order_acquire) == stopped || pauseEnabled.load())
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

int WaveToVarnel::renderOfflineBlock()
{
    applyPendingRequest();
    // The save renders the region once, whatever the loop setting.
    const bool loop = loopEnabled.exchange (false);
    applyParameters();

    const int channels = sampleStore.getNumChannels();
    for (auto* buffer : { &renderBuffer, &renderBufferB })
        if (buffer->getNumChannels() != channels || buffer->getNumSamples() != offlineBlockFrames)
            buffer->setSize (channels, offlineBlockFrames, false, false, true);

    const int framesA = pullFromEngine (feedA, renderBuffer, offlineBlockFrames);
    pullFromEngine (feedB, renderBufferB, offlineBlockFrames);
    mixInto (renderBuffer, renderBufferB, std::min (offlineBlockFrames, framesA));

    loopEnabled = loop;
    return framesA;
}
