/*
 * Gives each drop reason a short readable text through a plain switch.
 */
#include "netcode/Counters.h"

namespace vexor::netcode {

// The views point at string literals, so callers may keep them for the life of the program.
std::string_view DropReasonName(DropReason reason) {
    switch (reason) {
        case DropReason::None:
            return "none";
        case DropReason::TooShort:
            return "too short";
        case DropReason::BadType:
            return "bad type";
        case DropReason::NotExpected:
            return "not expected";
        case DropReason::BadSequenceBytes:
            return "bad sequence bytes";
        case DropReason::Replayed:
            return "replayed";
        case DropReason::Undecryptable:
            return "undecryptable";
        case DropReason::BadSize:
            return "bad size";
        case DropReason::UnknownSender:
            return "unknown sender";
        case DropReason::BadVersion:
            return "bad version";
        case DropReason::WrongProtocol:
            return "wrong protocol";
        case DropReason::TokenExpired:
            return "token expired";
        case DropReason::BadToken:
            return "bad token";
        case DropReason::NotForThisServer:
            return "not for this server";
        case DropReason::AddressInUse:
            return "address in use";
        case DropReason::ClientIdInUse:
            return "client id in use";
        case DropReason::TokenReused:
            return "token reused";
        case DropReason::QueueFull:
            return "queue full";
        case DropReason::NoMappingRoom:
            return "no mapping room";
        // Count is the number of reasons and not a reason itself. Naming it here, with no default
        // label, lets a compiler that warns about unhandled enumerators point out a newly added
        // reason that has no text.
        case DropReason::Count:
            break;
    }
    // Reached for Count and for a number cast to DropReason that matches no enumerator.
    return "?";
}

}  // namespace vexor::netcode
