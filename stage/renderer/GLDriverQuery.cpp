/*
 * Reads the GL driver's strings and limits into one record and registers the function that does so
 * with the configuration. The GL queries run when that function is called, against the context
 * current at that time.
 */
#include "stage/renderer/GLDriverQuery.h"

#include "stage/foundation/Configuration.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

namespace stage {

namespace {

// Null when GL reports an error. The text belongs to GL and must not be freed.
const char* glString(GLenum name) {
    return reinterpret_cast<const char*>(glGetString(name));
}

GLDriverFacts queryDriver() {
    GLDriverFacts facts;
    facts.vendor = glString(GL_VENDOR);
    facts.renderer = glString(GL_RENDERER);
    facts.version = glString(GL_VERSION);
    facts.extensions = glString(GL_EXTENSIONS);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &facts.maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &facts.maxTextureUnits);
    // ES 2.0 has no sample limit of its own; ask only where an extension defines it.
    if (facts.extensions != nullptr && std::strstr(facts.extensions, "GL_APPLE_framebuffer_multisample") != nullptr)
        glGetIntegerv(GL_MAX_SAMPLES_APPLE, &facts.maxSamples);
    return facts;
}

}  // namespace

void installGLDriverQuery() {
    Configuration::setGLDriverQuery(queryDriver);
}

}  // namespace stage
