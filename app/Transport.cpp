/*
 * Turns the transport buttons' requests into transport requests and flags on the player, and reads
 * back whether it plays.
 */
#include "Transport.h"

Transport::Transport (Player& f) : player (f)
{
}

Transport::Press Transport::playPressed (bool outputRunning)
{
    const bool wasActive = player.isActive();
    // Starting is refused when no output runs, but an active player can always be stopped.
    if (! wasActive && ! outputRunning)
        return Press::noOutput;

    // The state is read once, so the request sent and the press returned agree.
    player.setTransportState (wasActive ? Player::TransportRequest::stop : Player::TransportRequest::start);
    player.freezeEnabled = false;
    player.pauseEnabled = false;
    return wasActive ? Press::stopping : Press::started;
}

void Transport::stopNow()
{
    player.setTransportState (Player::TransportRequest::stopNow);
}

void Transport::setPaused (bool on)
{
    player.pauseEnabled = on;
}

void Transport::setFrozen (bool on)
{
    player.freezeEnabled = on;
}

void Transport::setLooping (bool on)
{
    player.loopEnabled = on;
}

bool Transport::isPlaying() const
{
    return player.isActive() && ! player.isPaused();
}

bool Transport::isActive() const
{
    return player.isActive();
}

bool Transport::takeChange()
{
    return player.takeChange();
}
