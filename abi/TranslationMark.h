#pragma once

// Marks a text that the tool shows in the user's language, for lupdate to collect under
// `context`; it expands to the text itself, so what is marked is what runs.
#define KV_TRANSLATE_NOOP(context, text) text
