#pragma once

// The input switches scripts set on a layer through the older layer interface ("st.Layer"
// setTouchEnabled and the rest), kept in a table of their own keyed by the layer. They are
// not stored in the layer's user object: that belongs to the script, which may set any
// object there. A layer's record goes when the layer is destroyed.
// Main thread only.

#include "stage/foundation/EventListenerAcceleration.h"
#include "stage/foundation/EventListenerKeyboard.h"
#include "stage/foundation/EventListenerTouchAllAtOnce.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/Ref.h"

#include <unordered_map>

namespace stage {

class Layer;

// A retained listener (null when absent).
template <class T>
class RetainedListener {
public:
    RetainedListener() = default;
    RetainedListener(const RetainedListener&) = delete;
    RetainedListener& operator=(const RetainedListener&) = delete;
    ~RetainedListener() { reset(nullptr); }

    T* get() const { return _listener; }
    void reset(T* listener) {
        if (listener) listener->retain();
        if (_listener) _listener->release();
        _listener = listener;
    }

private:
    T* _listener = nullptr;
};

class LayerScriptSettings {
public:
    struct Settings {
        bool touchEnabled = false;
        int touchMode = 0;  // 0 all touches at once, else one touch at a time
        bool swallowTouches = false;
        int priority = 0;  // 0 scene-graph priority, else a fixed dispatcher priority
        RetainedListener<EventListenerTouchAllAtOnce> touchListenerAllAtOnce;
        RetainedListener<EventListenerTouchOneByOne> touchListenerOneByOne;
        bool keyboardEnabled = false;
        RetainedListener<EventListenerKeyboard> keyboardListener;
        bool accelerometerEnabled = false;
        RetainedListener<EventListenerAcceleration> accListener;
    };

    // The layer's record, made (with everything off) when it has none.
    static Settings& obtain(Layer* layer);
    // The layer's record, or null while it has none.
    static Settings* find(const Layer* layer);
    // Drops the record of a destroyed object, if it had one (its listeners are released).
    static void forget(const Ref* object);
    // The number of layers that have a record.
    static size_t count();
};

}  // namespace stage
