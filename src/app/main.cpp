#include "engine/Log.h"

int main() {
    vexor::engine::Log::Info("vexor", "the game is not built yet; nothing to play");
    return 0;
}
