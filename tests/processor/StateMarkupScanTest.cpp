/*
 * Tests hasPlausibleMarkup, a scan over raw UTF-8 bytes that judges whether a text is plain enough
 * markup for JUCE's XML parser, with a cap on attributes per element. markupCases pairs each text
 * with the verdict it expects. The cases cover attribute counts hidden behind comments,
 * instructions and quoted brackets, character references, and constructs left unterminated. A
 * second test parses every accepted text with juce::parseXML and checks that no element ends up
 * with more attributes than allowed. A third test runs the state-level checks on a text with 64000
 * empty attributes.
 */
#include "StateTextHelpers.h"

#include "processor/StateMarkupScan.h"
#include "processor/StateXml.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <vector>

namespace partiva
{
namespace
{

// Kept small, so short texts can reach the limit and pass it by one.
constexpr int maxAttributes = 3;

bool plausible (const juce::String& text)
{
    // The scan takes a byte range, so the end is the start plus the UTF-8 byte count, not the
    // character count.
    return hasPlausibleMarkup (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8(), maxAttributes);
}

// Gives count empty attributes, each preceded by between; for example, attributes (2, "<?x?>")
// gives <?x?>a0=""<?x?>a1="".
juce::String attributes (int count, const char* between = " ")
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < count; ++i)
        out << between << "a" << i << "=\"\"";

    return out.toString();
}

struct MarkupCase
{
    const char* what;
    juce::String text;
    bool plausible;
};

const std::vector<MarkupCase>& markupCases()
{
    // The "&#0000000000065;" case expects a reference with that many digits to be refused even
    // though its value is only 65, and "nothing after the outermost element is read" expects
    // trailing junk, even an element over the limit, to be let through.
    static const std::vector<MarkupCase> cases {
        { "plain document", "<?xml version=\"1.0\"?>\r\n<a x=\"1\" y='2'>text<b/><c>more</c></a>\r\n", true },
        { "as many attributes as allowed", "<a" + attributes (maxAttributes) + "/>", true },
        { "one attribute too many", "<a" + attributes (maxAttributes + 1) + "/>", false },
        { "too many on a child", "<a><b/><c" + attributes (maxAttributes + 1) + "></c></a>", false },
        { "the allowance is per element", "<a" + attributes (maxAttributes) + "><b" + attributes (maxAttributes) + "/></a>", true },
        { "comments between attributes", "<a" + attributes (maxAttributes, " <!-- > --> ") + "/>", true },
        { "attributes behind comments still count", "<a" + attributes (maxAttributes + 1, " <!-- > --> ") + "/>", false },
        { "instructions between attributes", "<a" + attributes (maxAttributes, "<?x>?>") + "/>", true },
        { "attributes behind instructions still count", "<a" + attributes (maxAttributes + 1, "<?x?>") + "/>", false },
        { "a quoted '>' does not end the tag", "<a x=\">\"" + attributes (maxAttributes - 1) + "/>", true },
        { "attributes behind a quoted '>' still count", "<a x=\">\"" + attributes (maxAttributes) + "/>", false },
        { "blanks around the equals sign", "<a x = \"1\"\ty\n=\n'2'/>", true },
        { "a gap after the opening bracket", "< a x=\"1\"/>", true },
        { "named references in any case", "<a x=\"&amp;&QUOT;&Apos;\">&lt;&gt;&AMP;</a>", true },
        { "numeric references", "<a x=\"&#13;\">&#10;&#x1F600;&#1114111;&#xD7FF;</a>", true },
        { "character data holds anything", "<a><![CDATA[ & &x; < <b c=\"1\" d=\"2\" e=\"3\" f=\"4\"> ]]></a>", true },
        { "comments in text hold anything", "<a>x<!-- & <b c=\"1\" d=\"2\" e=\"3\" f=\"4\"> -->y</a>", true },
        { "nothing after the outermost element is read", "<a/>&junk <b" + attributes (maxAttributes + 1) + ">", true },
        { "an unknown named reference", "<a>AT&T;</a>", false },
        { "an ampersand alone", "<a>fish & chips</a>", false },
        { "a reference that would swallow a quote", "<a x=\"&#x\"" + attributes (maxAttributes + 1) + "/>", false },
        { "a reference read as markup", "<a>&<b" + attributes (maxAttributes + 1) + "/>;</a>", false },
        { "a reference to zero", "<a>&#0;</a>", false },
        { "a reference without digits", "<a>&#;&#x;</a>", false },
        { "a reference to a surrogate", "<a>&#xD800;</a>", false },
        { "a reference beyond Unicode", "<a>&#x110000;</a>", false },
        { "a reference of too many digits", "<a>&#0000000000065;</a>", false },
        { "a reference without its semicolon", "<a>&#65 </a>", false },
        { "an unquoted value", "<a x=1/>", false },
        { "a name without a value", "<a x/>", false },
        { "text before the element", "x<a/>", false },
        { "an unterminated comment", "<a><!-- </a>", false },
        { "an unterminated quote", "<a x=\"1/>", false },
        { "an unclosed element", "<a><b></b>", false },
        { "a closing tag without its bracket", "<a></a", false },
        { "text behind an instruction", "<a><?x?>text</a>", false },
        { "an element behind an instruction", "<a><?x?><b/></a>", true },
        { "an empty text", "", false },
    };

    return cases;
}

TEST (MarkupScan, TellsPlainMarkupFromWhatJuceWouldMisread)
{
    // All cases run in one test, so each failure prints the case's label and its text.
    for (const auto& c : markupCases())
        EXPECT_EQ (plausible (c.text), c.plausible) << c.what << ": " << c.text;
}

// Whatever the scan lets through, JUCE's parser reads with no more attributes to an element.
TEST (MarkupScan, AcceptedTextsParseWithinTheAllowance)
{
    for (const auto& c : markupCases())
    {
        if (! c.plausible)
            continue;

        const auto element = juce::parseXML (c.text);

        // The scan accepting a text does not mean JUCE parses it; a text JUCE rejects has no
        // element to count and is skipped.
        if (element == nullptr)
            continue;

        EXPECT_LE (test::elementWithMostAttributes (*element).getNumAttributes(), maxAttributes) << c.what;
    }
}

TEST (MarkupScan, StatesWithThousandsOfEmptyAttributesAreNotParsed)
{
    // 64000 attributes, far beyond maxStateElementAttributes, each only a few bytes long.
    const auto text = "<PartivaState version=\"3\"><Parameters" + attributes (64000) + "/></PartivaState>";
    // isSafeStateText lets this text through, so it falls to parseStateXml to refuse it and return
    // null.
    EXPECT_TRUE (isSafeStateText (text));
    EXPECT_EQ (parseStateXml (text), nullptr);
}

} // namespace
} // namespace partiva
