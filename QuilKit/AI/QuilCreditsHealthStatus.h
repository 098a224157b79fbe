#pragma once
// The four-step health grade of the credits account that the views show.
namespace quil {

enum class QuilCreditsHealthStatus { disconnected, healthy, warning, critical };

}  // namespace quil
