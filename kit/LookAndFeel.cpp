/*
 * Builds the kit skin once from an accent colour. The constructor derives a darker header colour,
 * loads the panel and button images and the typeface from embedded resources, and writes the stock
 * widgets' colour ids. The draw overrides paint menus, alert boxes and buttons as nine-slices of
 * those images and render all text through makeFont, in the accent for active text and the header
 * colour for captions, hints and disabled states. Popup items split their text at the first
 * newline into a caption and a hint of up to two lines, and item sizing follows the same split.
 * findKitLookAndFeel lets kit components reach the shared images, colours and fonts.
 */
#include "kit/LookAndFeel.h"

#include "kit/NineSlice.h"

#include <KitResources.h>

namespace orvanta::context
{
namespace
{
constexpr float headerBrightness = 0.78f;

// Dark glass behind menus and alerts, the text fields' and the lists' wells.
constexpr juce::uint32 menuBackground = 0xff080e17;
constexpr juce::uint32 fieldBackground = 0xff101820;
constexpr juce::uint32 listBackground = 0xff0b1119;
constexpr juce::uint32 scrollTrack = 0xff0b1118;

// Nine-slice corners in destination pixels.
constexpr int panelCorner = 12;
constexpr int buttonCorner = 16;

// Popup menu geometry.
constexpr int menuBorder = 12;
constexpr int oneLineItemWidth = 340, twoLineItemWidth = 580, itemTextMargin = 80;
constexpr int oneLineItemHeight = 38, twoLineItemHeight = 74, separatorHeight = 12;

juce::Image kitImage (const char* data, int size)
{
    // ImageCache keeps decoded images, so several look-and-feels built from the same resources
    // reuse them. A failed decode yields an invalid image, which drawNineSlice then skips.
    return juce::ImageCache::getFromMemory (data, size);
}

juce::String firstLine (const juce::String& text)
{
    // Returns the whole text when it has no newline.
    return text.upToFirstOccurrenceOf ("\n", false, false);
}

juce::Rectangle<int> nonNegative (int x, int y, int w, int h)
{
    // Only the size is clamped: a component narrower than its margins gets an empty box instead of
    // one with a negative width.
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}
} // namespace

LookAndFeel::LookAndFeel (juce::Colour accent)
    : accentColour (accent),
      headerColour (accent.withMultipliedBrightness (headerBrightness)),
      panelImage (kitImage (KitResources::context_png, KitResources::context_pngSize)),
      buttonUpImage (kitImage (KitResources::context_button_up_png, KitResources::context_button_up_pngSize)),
      buttonDownImage (kitImage (KitResources::context_button_down_png, KitResources::context_button_down_pngSize)),
      typeface (juce::Typeface::createSystemTypefaceFor (KitResources::SpaceGroteskMedium_ttf,
                                                        (size_t) KitResources::SpaceGroteskMedium_ttfSize))
{
    const auto a = accentColour;
    const auto h = headerColour;

    // These ids reach widgets drawn by stock code; the overrides below pick some colours directly,
    // such as the field fill.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (menuBackground));
    setColour (juce::PopupMenu::textColourId, a);
    setColour (juce::PopupMenu::headerTextColourId, h);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, a.withAlpha (0.12f));
    setColour (juce::PopupMenu::highlightedTextColourId, a);
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (fieldBackground));
    setColour (juce::TextEditor::textColourId, a);
    setColour (juce::TextEditor::highlightColourId, a.withAlpha (0.28f));
    setColour (juce::TextEditor::highlightedTextColourId, a);
    setColour (juce::CaretComponent::caretColourId, a);
    setColour (juce::AlertWindow::textColourId, a);
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (menuBackground));
    setColour (juce::TextButton::textColourOffId, a);
    setColour (juce::TextButton::textColourOnId, a);
    setColour (juce::ListBox::backgroundColourId, juce::Colour (listBackground));
    setColour (juce::ListBox::textColourId, a);
    setColour (juce::Label::textColourId, a);
}

LookAndFeel::~LookAndFeel() = default;

juce::Font LookAndFeel::makeFont (float height) const
{
    // Every kit text goes through here, so the sizes below are all pixel heights on the one
    // embedded typeface.
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
}

//==============================================================================
void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                 bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    constexpr float corner = 3.0f;
    g.setColour (juce::Colour (scrollTrack));
    g.fillRoundedRectangle (juce::Rectangle<int> (x, y, width, height).toFloat(), corner);

    // The thumb is inset 3 pixels on each side across the bar, so a 12-pixel vertical bar gets a
    // 6-pixel-wide thumb starting at x + 3.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x + 3, thumbStartPosition, width - 6, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y + 3, thumbSize, height - 6);
    g.setColour (headerColour.withAlpha (0.7f));
    g.fillRoundedRectangle (thumb.toFloat(), corner);
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool,
                                        bool shouldDrawButtonAsDown)
{
    // The colour and hover arguments are ignored; only the pressed state changes the image.
    drawNineSlice (g, shouldDrawButtonAsDown ? buttonDownImage : buttonUpImage, button.getLocalBounds(), buttonCorner);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // Stock code that sizes buttons to their text measures with this, while drawButtonText always
    // paints at 19 pixels.
    return makeFont (18.0f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    auto font = makeFont (19.0f);
    // The underline marks a button that holds keyboard focus, either itself or through a child.
    font.setUnderline (button.hasKeyboardFocus (true));
    g.setFont (font);

    // isEnabled() is false as well when any parent is disabled.
    g.setColour (button.isEnabled() ? accentColour : headerColour.withAlpha (0.55f));

    const int top = shouldDrawButtonAsDown ? 7 : 6; // pressed text sinks by one pixel
    // The text box is inset 12 on each side and 6 from the top. For example, a 144 by 56 button
    // draws into 120 by 44 at (12, 6), or at (12, 7) when pressed.
    g.drawText (button.getButtonText(), nonNegative (12, top, button.getWidth() - 24, button.getHeight() - 12),
                juce::Justification::centred, true);
}

//==============================================================================
void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // Uses the fixed field colour, not the editor's backgroundColourId, so a colour set on one
    // editor does not change this fill.
    g.setColour (juce::Colour (fieldBackground));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.hasKeyboardFocus (true) ? accentColour : headerColour.withAlpha (0.45f));
    // Drawn half a pixel in, so the 1-pixel line lands on whole pixels. It turns to the accent
    // while the editor or a child has focus.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 4.0f, 1.0f);
}

//==============================================================================
void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& textLayout)
{
    // Only the panel image and the prepared text layout are drawn: no icon and no separate fill.
    drawNineSlice (g, panelImage, alert.getLocalBounds(), panelCorner);
    textLayout.draw (g, textArea.toFloat());
}

juce::Font LookAndFeel::getAlertWindowTitleFont() { return makeFont (24.0f); }
juce::Font LookAndFeel::getAlertWindowMessageFont() { return makeFont (18.0f); }
juce::Font LookAndFeel::getAlertWindowFont() { return makeFont (18.0f); }

//==============================================================================
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    drawNineSlice (g, panelImage, { 0, 0, width, height }, panelCorner);
}

void LookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                      const juce::PopupMenu::Options&)
{
    // The options are ignored, so every menu gets the same panel.
    drawPopupMenuBackground (g, width, height);
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String&, const juce::Drawable*,
                                     const juce::Colour*)
{
    if (isSeparator)
    {
        // The line stops 12 pixels short of each side and is skipped when the item is 24 pixels
        // wide or less.
        const int x0 = area.getX() + 12;
        const int x1 = area.getRight() - 12;
        if (x0 < x1)
        {
            g.setColour (headerColour.withAlpha (0.25f));
            g.fillRect (x0, area.getY() + area.getHeight() / 2, x1 - x0, 1);
        }
        return;
    }

    // Everything else lays out in the item inset by 10 pixels horizontally and 3 vertically.
    const auto r = area.reduced (10, 3);

    // Disabled items never get the highlight fill and draw in the header colour.
    if (isHighlighted && isActive)
    {
        g.setColour (accentColour.withAlpha (0.12f));
        g.fillRoundedRectangle (r.toFloat(), 4.0f);
    }
    g.setColour (isActive ? accentColour : headerColour);

    g.setFont (makeFont (18.0f));
    // The caption row is 26 pixels tall and starts 24 pixels in, leaving room for the tick dot
    // drawn at 6 pixels.
    g.drawText (firstLine (text), nonNegative (r.getX() + 24, r.getY() + 2, r.getWidth() - 48, 26),
                juce::Justification::centredLeft, true);

    // Everything after the first newline is the hint, wrapped into at most two lines below the
    // caption; this is why two-line items are sized 74 pixels high.
    if (text.containsChar ('\n'))
    {
        g.setColour (headerColour);
        g.setFont (makeFont (16.0f));
        g.drawFittedText (text.fromFirstOccurrenceOf ("\n", false, false),
                          nonNegative (r.getX() + 24, r.getY() + 28, r.getWidth() - 42, 38),
                          juce::Justification::topLeft, 2);
    }

    if (isTicked)
    {
        g.setColour (accentColour);
        g.fillEllipse ((float) r.getX() + 6.0f, (float) r.getY() + 11.0f, 6.0f, 6.0f);
    }

    if (hasSubMenu)
    {
        // The chevron points right, sitting 15 to 21 pixels from the item's outer edge and centred
        // on the inset row.
        const float right = (float) area.getRight();
        const float cy = (float) (r.getY() + r.getHeight() / 2);
        juce::Path chevron;
        chevron.startNewSubPath (right - 21.0f, cy - 4.0f);
        chevron.lineTo (right - 15.0f, cy);
        chevron.lineTo (right - 21.0f, cy + 4.0f);
        g.setColour (accentColour);
        g.strokePath (chevron, juce::PathStrokeType (1.4f));
    }
}

void LookAndFeel::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                                const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&)
{
    // The item's shortcut text, icon and colour are not passed on, so menu items show none of
    // them.
    drawPopupMenuItem (g, area, item.isSeparator, item.isEnabled, isHighlighted, item.isTicked,
                       item.subMenu != nullptr, item.text, {}, nullptr, nullptr);
}

void LookAndFeel::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                         const juce::String& sectionName, const juce::PopupMenu::Options&)
{
    g.setColour (headerColour);
    g.setFont (makeFont (16.0f));
    g.drawText (sectionName, nonNegative (area.getX() + 24, area.getY(), area.getWidth() - 48, area.getHeight()),
                juce::Justification::centredLeft, true);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return makeFont (18.0f);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                             int& idealHeight)
{
    const bool twoLines = text.containsChar ('\n');
    // Only the caption is measured, so a long hint wraps instead of widening the menu.
    const int textWidth = juce::roundToInt (juce::GlyphArrangement::getStringWidth (makeFont (18.0f), firstLine (text)));
    // Example: a one-line caption measuring 300 pixels gives max(340, 300 + 80) = 380, while one
    // measuring 200 pixels stays at 340.
    idealWidth = juce::jmax (twoLines ? twoLineItemWidth : oneLineItemWidth, textWidth + itemTextMargin);

    // JUCE's standard item height is not used: the items keep their own heights.
    idealHeight = isSeparator ? separatorHeight : (twoLines ? twoLineItemHeight : oneLineItemHeight);
}

void LookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                        int standardMenuItemHeight, int& idealWidth, int& idealHeight,
                                                        const juce::PopupMenu::Options&)
{
    getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

int LookAndFeel::getMenuWindowFlags()
{
    return 0; // no drop shadow: the panel image carries its own rim
}

int LookAndFeel::getPopupMenuBorderSize()
{
    return menuBorder;
}

//==============================================================================
LookAndFeel* findKitLookAndFeel (juce::Component& component)
{
    // The look found may be a parent's or the default one; the cast gives null for any class other
    // than the kit's.
    return dynamic_cast<LookAndFeel*> (&component.getLookAndFeel());
}
} // namespace orvanta::context
