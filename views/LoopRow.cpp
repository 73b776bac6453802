/*
 * LoopRow shows one loop of a LoopList. The list passes in an index and a loop through show. The
 * row lays out its key, remove button, name and span from left to right. It reports clicks,
 * renames and removals through the owner's onSelect, onRename and onRemove. The row keeps the
 * index and name it was last shown so that its callbacks can report them. A row without a loop
 * holds index -1, hides its children and reports nothing.
 */
#include "LoopRow.h"

#include "LoopList.h"
#include "Palette.h"
#include "TimeText.h"

#include <cmath>

namespace
{
// Pixel widths of the key column and the remove button, and the space kept between the row's
// parts; resized takes these out before the name gets whatever is left.
constexpr int keyWidth = 18;
constexpr int removeWidth = 20;
constexpr int gap = 4;

// A minimum horizontal scale of 1 stops the label from squeezing a long text narrower, so text
// that does not fit is cut instead.
void setUpText (juce::Label& label, const juce::String& id, juce::Colour colour, juce::Justification justification)
{
    label.setComponentID (id);
    label.setFont (juce::Font (LoopRow::fontHeight));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
    label.setBorderSize ({ 1, 2, 1, 2 });
    label.setMinimumHorizontalScale (1.0f);
}
} // namespace

LoopRow::LoopRow (LoopList& list)
    : owner (list)
{
    setUpText (key, "key", palette::caption, juce::Justification::centred);
    setUpText (name, "name", palette::text, juce::Justification::centredLeft);
    setUpText (span, "span", palette::text, juce::Justification::centredRight);

    // The key and span belong to the row's click; the name hears it too but keeps its double-click.
    key.setInterceptsMouseClicks (false, false);
    span.setInterceptsMouseClicks (false, false);
    // The row hears the name's clicks as well, so a click on the name still selects the loop while
    // the label keeps its own double-click.
    name.addMouseListener (this, false);
    // Edits on double-click only. A loss of focus keeps the typed text rather than dropping it,
    // which is how a click elsewhere commits a rename.
    name.setEditable (false, true, false);
    name.setWantsKeyboardFocus (false);
    name.setColour (juce::Label::backgroundWhenEditingColourId, palette::panel);
    name.setColour (juce::Label::textWhenEditingColourId, palette::text);
    name.setColour (juce::Label::outlineWhenEditingColourId, palette::on);
    name.setTooltip ("Double-click to rename");
    // Called when an edit is committed; nameTyped decides whether it becomes a rename.
    name.onTextChange = [this] { nameTyped(); };

    remove.setComponentID ("remove");
    remove.setTooltip ("Remove this loop");
    remove.setWantsKeyboardFocus (false);
    remove.setColour (juce::TextButton::buttonColourId, palette::button);
    remove.setColour (juce::TextButton::textColourOffId, palette::text);
    // Checks the index so that a row past the last loop never reports a removal.
    remove.onClick = [this] {
        if (index >= 0 && owner.onRemove)
            owner.onRemove (index);
    };

    // Children are added hidden; show makes them visible only when the row holds a loop.
    for (auto* child : { (juce::Component*) &key, (juce::Component*) &name, (juce::Component*) &span, (juce::Component*) &remove })
        addChildComponent (child);
}

int LoopRow::spanWidth()
{
    // The extra 6 covers the label's 2-pixel left and right borders with a little room to spare;
    // ceil keeps the width from rounding below the text.
    return (int) std::ceil (juce::Font (fontHeight).getStringWidthFloat ("00:00.000 - 00:00.000")) + 6;
}

void LoopRow::show (int newIndex, const NamedLoop* loop, bool nowActive, double sampleRate)
{
    // An edit in progress belongs to the loop the row showed before, so it is dropped when the row
    // is handed another index.
    if (newIndex != index)
        name.hideEditor (true);

    index = loop != nullptr ? newIndex : -1;
    loopName = loop != nullptr ? loop->name : juce::String();

    // Label::setText closes the editor, so an unchanged name leaves an open one alone.
    if (name.getText() != loopName)
        name.setText (loopName, juce::dontSendNotification);
    // The whole name, which a narrow list cuts.
    name.setTooltip (loopName);

    // Only the first nine loops get a digit: index 0 shows "1", index 8 shows "9", and index 9
    // onward shows nothing.
    key.setText (loop != nullptr && newIndex < 9 ? juce::String (newIndex + 1) : juce::String(), juce::dontSendNotification);
    span.setText (loop != nullptr ? time_text::ofFrames (loop->start, sampleRate) + " - " + time_text::ofFrames (loop->end, sampleRate)
                                  : juce::String(),
                  juce::dontSendNotification);

    // Repaints only when the highlight changes, since paint draws nothing else that depends on the
    // loop.
    if (nowActive != active)
    {
        active = nowActive;
        name.setColour (juce::Label::textColourId, active ? palette::on : palette::text);
        repaint();
    }

    for (auto* child : getChildren())
        child->setVisible (loop != nullptr);
}

// Reads the typed text, then puts the loop's current name back at once; the label shows the new
// name only after setLoops delivers it. For example, "  Intro " typed over "Verse" reports
// "Intro". An empty result or the unchanged name reports nothing.
void LoopRow::nameTyped()
{
    const auto typed = name.getText().trim();
    name.setText (loopName, juce::dontSendNotification);

    if (index >= 0 && typed.isNotEmpty() && typed != loopName && owner.onRename)
        owner.onRename (index, typed);
}

// The active row gets a filled background and a 2-pixel strip at its left edge. Every row gets a
// 1-pixel dark line along its bottom as a separator.
void LoopRow::paint (juce::Graphics& g)
{
    if (active)
    {
        g.fillAll (palette::button);
        g.setColour (palette::on);
        g.fillRect (0, 0, 2, getHeight());
    }

    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

void LoopRow::resized()
{
    // At the minimum width of 260: a 252-pixel area from x 4; the key takes 4 to 22; the remove
    // button takes 22 to 42, centred 18 pixels high; a gap moves to 46; the span takes spanWidth
    // from the right, then another gap; the name fills the rest.
    auto area = getLocalBounds().reduced (gap, 0);
    key.setBounds (area.removeFromLeft (keyWidth));
    // On the left, far from the window's close button above the list's right end.
    remove.setBounds (area.removeFromLeft (removeWidth).withSizeKeepingCentre (removeWidth, 18));
    area.removeFromLeft (gap);
    span.setBounds (area.removeFromRight (spanWidth()));
    area.removeFromRight (gap);
    name.setBounds (area);
}

// Clicks on the key and span reach here because those labels ignore the mouse; the name forwards
// its clicks through the listener.
void LoopRow::mouseDown (const juce::MouseEvent&)
{
    if (index >= 0 && owner.onSelect)
        owner.onSelect (index);
}
