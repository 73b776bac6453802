#include "Transport.h"

Transport::Transport (Feeder& f) : feeder (f)
{
}

Transport::Press Transport::playPressed (bool outputRunning)
{
    const bool wasActive = feeder.isActive();
    if (! wasActive && ! outputRunning)
        return Press::noOutput;

    feeder.setTransportState (wasActive ? Feeder::TransportRequest::stop : Feeder::TransportRequest::start);
    feeder.freezeEnabled = false;
    feeder.pauseEnabled = false;
    return wasActive ? Press::stopping : Press::started;
}

void Transport::stopNow()
{
    feeder.setTransportState (Feeder::TransportRequest::stopNow);
}

void Transport::setPaused (bool on)
{
    feeder.pauseEnabled = on;
}

void Transport::setFrozen (bool on)
{
    feeder.freezeEnabled = on;
}

void Transport::setLooping (bool on)
{
    feeder.loopEnabled = on;
}

bool Transport::isPlaying() const
{
    return feeder.isActive() && ! feeder.isPaused();
}

bool Transport::isActive() const
{
    return feeder.isActive();
}

bool Transport::takeChange()
{
    return feeder.takeChange();
}
