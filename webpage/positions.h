// Counting and walking document collections by the callers' positions, which count from 1.
#pragma once

#include <vector>

#include "common/text.h"
#include "platform/dom/value.h"

namespace quelvo {

// The collection's `length`, truncated toward zero; 0 when it cannot be read.
int countOf(const dom::Ref& collection);

// `item` (position − 1), pipelined: no round trip until the element is used.
dom::Ref itemAt(const dom::Ref& collection, int position);

// How a walk compares the member it reads with the key: the whole text byte for byte, the whole
// text with ASCII letters lowered, or the key anywhere in the text from a character's start with
// ASCII letters lowered (an empty key is in every text that is not empty).
enum class KeyMatch { Exact, AsciiCaseless, Contains };

// Which items a walk looks at: all, inputs of a button type (submit, button, reset, image), or
// picture buttons; the type is compared with its ASCII letters lowered.
enum class ItemTypes { All, Buttons, Pictures };

// A walk decided in the page: the first item of `types` whose `member` matches `key`, or with no
// member the item at `position` (from 1) among the items of `types`. With a `tag`, only the items
// whose tag name is that tag, letter case aside, count (as a collection's `tags` takes them).
struct WalkRule {
    ItemTypes types = ItemTypes::All;
    const char* tag = nullptr;
    int position = 0;
    const char* member = nullptr;
    Text key;
    KeyMatch match = KeyMatch::Exact;
};

// The item the walk finds, pipelined: no round trip until it is used. The page decides and takes
// the element in one step, so the reference is the very element that matched.
dom::Ref findItem(const dom::Ref& collection, const WalkRule& rule);

// Clicks the item the walk finds, in the same step as the finding: one round trip. True when an
// item was found (and so clicked).
bool clickItem(const dom::Ref& collection, const WalkRule& rule);

// Mode 0: the first item whose `name` matches the key; 1: the same with `id`; 2: the item at the
// position the key reads as; any other mode: nothing. Only items of `tag`, when given, count.
// Pipelined like findItem.
dom::Ref findInCollection(const dom::Ref& collection, const Text& key, int mode, KeyMatch match,
                          const char* tag = nullptr);

// The text of each of `members` for every item of the collection, row-major, one row per item,
// a chunk of items a round trip. A failed read gives empty text, as `dom::getText` would.
std::vector<Text> readEach(const dom::Ref& collection, const std::vector<const char*>& members);

}  // namespace quelvo
