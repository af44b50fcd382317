#pragma once
// CRestartPositioning: asks the kerb-and-gutter positioning to restart its orientation
// estimator; it keeps the last known heading when it has one and measures the orientation
// again otherwise.

class CRestartPositioning {
 public:
  CRestartPositioning() = default;
};
