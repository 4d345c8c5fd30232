#pragma once

struct BrowserOptions;

// vantri-browser with a page file as SOURCE: opens the page, plays it for the time asked and
// writes the snapshot. Answers the exit status.
int browser_play_page(const BrowserOptions& options);
