#pragma once
#include "Player.h"

// What the transport buttons ask of the player and what they show of it, without a GUI: the
// play button's start and stop, stopping at once, the pause, freeze and loop switches, and
// whether the player plays as the buttons must show it. The player acts on every request at the
// start of its next block; its changes are taken on the message thread with takeChange().
class Transport
{
public:
    explicit Transport (Player& player);

    enum class Press
    {
        started,
        stopping, // the engines' remaining output still plays
        noOutput  // refused: nothing would play the start, nor ever end it
    };

    // The play button: starts a stopped player, stops an active one. Either way freeze and pause
    // are released.
    Press playPressed (bool outputRunning);

    // Stops at once, for a load or a save.
    void stopNow();

    void setPaused (bool on);
    void setFrozen (bool on);
    void setLooping (bool on);

    // Active and not paused: the play button shows "stop", a recording runs, the device stays.
    bool isPlaying() const;
    // Active, even paused: a click on the waveform seeks instead of editing the region.
    bool isActive() const;

    // [message thread] Whether the player changed its transport state since the last call.
    bool takeChange();

private:
    Player& player;
};
