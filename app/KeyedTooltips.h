#pragma once
#include "KeyTable.h"

// The tooltips that name a command's keys: a control is marked with its command where it is
// made, and the window gives every marked control its tooltip from the keys in use, again
// whenever the user changes a key. [message thread]
namespace keyed_tooltips
{
void mark (juce::SettableTooltipClient& control, commands::Id command);
// Every marked control in `root` and below.
void show (juce::Component& root, const KeyTable& keys);
} // namespace keyed_tooltips
