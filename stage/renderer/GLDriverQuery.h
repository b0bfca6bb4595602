#pragma once

namespace stage {

// Installs the configuration's GL driver query (Configuration::setGLDriverQuery): it reads
// the current context's strings and limits. Call once a context exists, before
// Configuration::gatherGPUInfo.
void installGLDriverQuery();

}  // namespace stage
