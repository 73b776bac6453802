#include "KeyedTooltips.h"

namespace keyed_tooltips
{
namespace
{
const juce::Identifier commandProperty ("command");
}

void mark (juce::SettableTooltipClient& control, commands::Id command)
{
    if (auto* component = dynamic_cast<juce::Component*> (&control))
        component->getProperties().set (commandProperty, (int) command);
    // Named at once by the table's keys, until the window shows the ones in use.
    control.setTooltip (KeyTable().tooltip (command));
}

void show (juce::Component& root, const KeyTable& keys)
{
    if (auto* control = dynamic_cast<juce::SettableTooltipClient*> (&root))
        if (const auto* command = root.getProperties().getVarPointer (commandProperty))
            control->setTooltip (keys.tooltip ((commands::Id) (int) *command));
    for (auto* child : root.getChildren())
        show (*child, keys);
}
} // namespace keyed_tooltips
