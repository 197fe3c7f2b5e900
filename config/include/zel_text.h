// Marks a text for the message catalogues where it is not translated on the
// spot: a table entry or constant that is translated when it is shown. The
// catalogue template is extracted with N_ as one of its keywords.
#pragma once

#define N_(text) text
