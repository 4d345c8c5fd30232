#pragma once

#include <functional>
#include <string>

// Failures that a component (the plug-in, a control) meets while it plays and shows the user in its
// own way, such as a scene whose simulation stopped at the physics kit's limits (said in a page
// alert): the program that hosts the component counts each as a failure of its run. The program
// hears of them here, from either component, rather than by reading what the page was shown. One
// listener for the process, set by the hosting program.
using RunFailureListener = std::function<void(const std::string& text)>;

// Sets the listener (empty: none) and answers the one set before, so that a caller can put it back.
RunFailureListener run_failures_listen(RunFailureListener listener);
// Tells the listener of a failure, if one listens; the text names what failed and why.
void run_failure_report(const std::string& text);
