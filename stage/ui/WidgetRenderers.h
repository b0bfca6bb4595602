#pragma once

// Where widgets keep the nodes that draw them among their protected children: behind what
// a game adds (z below 0), under a tag of their own.
namespace stage::ui::detail {

constexpr int kRendererZ = -1;
constexpr int kRendererTag = -1;
constexpr int kLabelZ = -1;
constexpr int kLabelTag = -1;

}  // namespace stage::ui::detail
