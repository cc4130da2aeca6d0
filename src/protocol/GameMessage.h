#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "protocol/GameUDPEndpoints.h"
#include "schema/game_generated.h"

namespace vexor::protocol {

// A direction a kind travels with no table, and one it never travels.
struct Bare {};
struct Absent {};

// A column that carries a table.
template <typename T>
concept PayloadTable = !std::same_as<T, Bare> && !std::same_as<T, Absent>;

namespace detail::columns {
using namespace UDPPackets;
using protocol::Absent;
using protocol::Bare;
}  // namespace detail::columns

// One row of VEXOR_GAME_MESSAGES as types: `ToServer` and `ToClient` are a
// UDPPackets table, Bare or Absent; the names are for logs.
template <GameUDPEndpoints Kind>
struct GameMessage;

#define VEXOR_GAME_MESSAGE(kind, number, toServer, toClient)        \
    template <>                                                     \
    struct GameMessage<GameUDPEndpoints::kind> {                    \
        using ToServer = detail::columns::toServer;                 \
        using ToClient = detail::columns::toClient;                 \
        static constexpr std::string_view ToServerName = #toServer; \
        static constexpr std::string_view ToClientName = #toClient; \
    };
VEXOR_GAME_MESSAGES(VEXOR_GAME_MESSAGE)
#undef VEXOR_GAME_MESSAGE

template <GameUDPEndpoints Kind>
using ToServerOf = typename GameMessage<Kind>::ToServer;
template <GameUDPEndpoints Kind>
using ToClientOf = typename GameMessage<Kind>::ToClient;

// Calls `visit.template operator()<Kind>()` for the kind `value` names: the
// switch over every kind, written once. False for bytes past the last kind.
template <typename Visitor>
constexpr bool WithKind(std::uint8_t value, Visitor&& visit) {
    return [&]<std::size_t... Kinds>(std::index_sequence<Kinds...>) {
        return ((value == Kinds &&
                 (visit.template operator()<static_cast<GameUDPEndpoints>(Kinds)>(), true)) ||
                ...);
    }
    (std::make_index_sequence<GameUDPEndpointCount>{});
}

template <typename Visitor>
constexpr bool WithKind(GameUDPEndpoints kind, Visitor&& visit) {
    return WithKind(static_cast<std::uint8_t>(kind), std::forward<Visitor>(visit));
}

namespace detail {

template <typename... T>
struct TypeList {};
template <typename... A, typename... B>
TypeList<A..., B...> operator+(TypeList<A...>, TypeList<B...>);
template <typename... T>
std::variant<T...> AsVariant(TypeList<T...>);

template <template <GameUDPEndpoints> class Message, template <GameUDPEndpoints> class Selected,
          std::size_t... Kinds>
auto SelectMessages(std::index_sequence<Kinds...>) -> decltype((
    TypeList<>{} + ... +
    std::conditional_t<Selected<static_cast<GameUDPEndpoints>(Kinds)>::value,
                       TypeList<Message<static_cast<GameUDPEndpoints>(Kinds)>>, TypeList<>>{}));

template <typename T, typename... All>
inline constexpr int kCount = (0 + ... + int{std::is_same_v<T, All>});

template <typename... Tables>
inline constexpr bool kDistinct = ((!PayloadTable<Tables> || kCount<Tables, Tables...> == 1) &&
                                   ...);

template <template <GameUDPEndpoints> class Column, std::size_t... Kinds>
constexpr bool EachTableOnOneKind(std::index_sequence<Kinds...>) {
    return kDistinct<Column<static_cast<GameUDPEndpoints>(Kinds)>...>;
}

}  // namespace detail

// std::variant of `Message<Kind>` for every kind with `Selected<Kind>::value`,
// in wire order: a model's message set derived from the list.
template <template <GameUDPEndpoints> class Message, template <GameUDPEndpoints> class Selected>
using KindVariant = decltype(detail::AsVariant(
    detail::SelectMessages<Message, Selected>(std::make_index_sequence<GameUDPEndpointCount>{})));

// A table names its kind in each direction, so a visitor overloaded on table
// types (VisitIncoming) is a complete dispatch.
static_assert(
    detail::EachTableOnOneKind<ToServerOf>(std::make_index_sequence<GameUDPEndpointCount>{}),
    "a table travels to the server on one kind only");
static_assert(
    detail::EachTableOnOneKind<ToClientOf>(std::make_index_sequence<GameUDPEndpointCount>{}),
    "a table travels to the client on one kind only");

}  // namespace vexor::protocol
