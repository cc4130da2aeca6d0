/*
 * Swaps in a handler that only stores the signal's number for Raised to read, and puts the old
 * handlers back at the end. The state is global, so keep one watch at a time.
 */
#include "app/SignalWatch.h"

#include <csignal>

namespace vexor::app {

namespace {

volatile std::sig_atomic_t g_raised = 0;
struct sigaction g_previousInt {};
struct sigaction g_previousTerm {};

void OnSignal(int signal) {
    g_raised = signal;
}

}  // namespace

SignalWatch::SignalWatch() {
    g_raised = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_previousInt);
    sigaction(SIGTERM, &action, &g_previousTerm);
}

SignalWatch::~SignalWatch() {
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
}

int SignalWatch::Raised() {
    return g_raised;
}

}  // namespace vexor::app
