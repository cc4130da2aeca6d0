/*
 * Runs VisitIncoming with a visitor that ignores the table and keeps the verdict.
 */
#include "protocol/IncomingMessage.h"

namespace vexor::protocol {

bool VerifyIncoming(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    return VisitIncoming(kind, payload, [](const auto&) {});
}

}  // namespace vexor::protocol
