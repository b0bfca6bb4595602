#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace stage::test {

// One GL call that reached the driver: its name and its numeric arguments (enums, names
// and values as doubles; array arguments are expanded after their count).
struct GLCall {
    std::string name;
    std::vector<double> args;
};

// Records the GL calls the engine makes while it lives. The test program's own
// definitions of the GL entry points the engine uses record each call and forward it to
// the driver, so engine code stays plain GL. One recorder at a time.
class GLRecorder {
public:
    GLRecorder();
    ~GLRecorder();
    GLRecorder(const GLRecorder&) = delete;
    GLRecorder& operator=(const GLRecorder&) = delete;

    const std::vector<GLCall>& calls() const { return _calls; }
    // The calls of that name, in order.
    std::vector<GLCall> named(const std::string& name) const;
    size_t count(const std::string& name) const;
    // Names of every call in order, e.g. {"glActiveTexture", "glBindTexture"}.
    std::vector<std::string> names() const;
    void clear() { _calls.clear(); }

    // Used by the entry points.
    static void record(const char* name, std::vector<double> args);

    // Whether the calling thread is inside one of the program's GL entry points: the
    // driver's work and the recording of the call, which allocation counts leave out.
    static bool insideGLCall();

private:
    std::vector<GLCall> _calls;
};

}  // namespace stage::test
