#pragma once

namespace vellora {

enum class DestinationKind { remote, local };

} // namespace vellora
