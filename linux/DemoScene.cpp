#include "DemoScene.h"

#include "stage/foundation/Director.h"
#include "stage/foundation/EventCustom.h"
#include "stage/foundation/EventDispatcher.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/foundation/EventListenerTouchAllAtOnce.h"
#include "stage/foundation/IMEDispatcher.h"
#include "stage/foundation/Touch.h"
#include "stage/platform/Device.h"
#include "stage/platform/GLView.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace stage {

namespace {

const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
uniform vec2 u_viewSize;
varying vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position / u_viewSize * 2.0 - 1.0, 0.0, 1.0);
    v_texCoord = a_texCoord;
}
)";

const char* kFragmentShader = R"(
precision mediump float;
uniform vec4 u_color;
uniform float u_textured;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
void main() {
    vec4 texel = u_textured > 0.5 ? texture2D(u_texture, v_texCoord) : vec4(1.0);
    gl_FragColor = texel * u_color;
}
)";

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// A texture of system-font text.
struct TextTexture {
    GLuint name = 0;
    int width = 0;
    int height = 0;
    std::string text;

    void set(const std::string& value, int size, const Color3B& colour) {
        if (name && value == text) return;
        text = value;
        if (name) glDeleteTextures(1, &name);
        name = 0;
        FontDefinition def;
        def.fontName = "DejaVu Sans";
        def.fontSize = size;
        def.fontFillColor = colour;
        bool premultiplied = false;
        Data pixels = Device::getTextureDataForText(value.empty() ? " " : value.c_str(), def,
                                                    Device::TextAlign::TOP_LEFT, width, height, premultiplied);
        if (pixels.isNull()) return;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.getBytes());
    }
    ~TextTexture() {
        if (name) glDeleteTextures(1, &name);
    }
};

}  // namespace

struct DemoScene::Impl : public IMEDelegate {
    GLuint program = 0;
    GLint viewSizeLocation = -1, colorLocation = -1, texturedLocation = -1;
    EventListenerCustom* afterDraw = nullptr;
    EventListenerTouchAllAtOnce* touchListener = nullptr;
    std::map<int, Vec2> fingers;  // touch id -> location, design points
    std::vector<Vec2> marks;      // where touches ended, newest last
    std::string typed;
    bool keyboardShown = false;
    TextTexture title, hint, typedText;
    double time = 0;

    Impl() {
        Director* director = Director::getInstance();
        EventDispatcher* dispatcher = director->getEventDispatcher();
        afterDraw = dispatcher->addCustomEventListener(Director::EVENT_AFTER_DRAW, [this](EventCustom*) { draw(); });
        afterDraw->retain();

        touchListener = EventListenerTouchAllAtOnce::create();
        touchListener->retain();
        touchListener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event*) {
            for (Touch* t : touches) fingers[t->getID()] = t->getLocation();
            // A click asks for the keyboard, as a text field would.
            if (attachWithIME()) {
                if (GLView* view = Director::getInstance()->getOpenGLView()) view->setIMEKeyboardState(true);
            }
        };
        touchListener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event*) {
            for (Touch* t : touches) fingers[t->getID()] = t->getLocation();
        };
        auto lift = [this](const std::vector<Touch*>& touches, Event*) {
            for (Touch* t : touches) {
                fingers.erase(t->getID());
                marks.push_back(t->getLocation());
                if (marks.size() > 12) marks.erase(marks.begin());
            }
        };
        touchListener->onTouchesEnded = lift;
        touchListener->onTouchesCancelled = lift;
        dispatcher->addEventListenerWithFixedPriority(touchListener, 1);
    }

    ~Impl() override {
        if (Director* director = Director::getInstance()) {
            if (EventDispatcher* dispatcher = director->getEventDispatcher()) {
                dispatcher->removeEventListener(afterDraw);
                dispatcher->removeEventListener(touchListener);
            }
        }
        afterDraw->release();
        touchListener->release();
        if (program) glDeleteProgram(program);
    }

    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t length) override {
        typed.append(text, length);
        if (typed.size() > 400) typed.erase(0, typed.size() - 400);
    }
    void deleteBackward() override {
        // Drop one whole UTF-8 character.
        while (!typed.empty()) {
            unsigned char last = static_cast<unsigned char>(typed.back());
            typed.pop_back();
            if ((last & 0xC0) != 0x80) break;
        }
    }
    void keyboardDidShow(IMEKeyboardNotificationInfo&) override { keyboardShown = true; }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { keyboardShown = false; }

    bool ensureProgram() {
        if (program) return true;
        GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
        GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glBindAttribLocation(program, 0, "a_position");
        glBindAttribLocation(program, 2, "a_texCoord");
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            glDeleteProgram(program);
            program = 0;
            return false;
        }
        viewSizeLocation = glGetUniformLocation(program, "u_viewSize");
        colorLocation = glGetUniformLocation(program, "u_color");
        texturedLocation = glGetUniformLocation(program, "u_textured");
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
        return true;
    }

    // A rectangle in design points, origin bottom left.
    void rect(float x, float y, float w, float h, float r, float g, float b, float a, GLuint texture = 0) {
        const GLfloat positions[] = {x, y, x + w, y, x, y + h, x + w, y + h};
        const GLfloat texCoords[] = {0, 1, 1, 1, 0, 0, 1, 0};
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glUniform4f(colorLocation, r * a, g * a, b * a, a);  // premultiplied
        glUniform1f(texturedLocation, texture ? 1.0f : 0.0f);
        if (texture) glBindTexture(GL_TEXTURE_2D, texture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    void text(const TextTexture& t, float x, float y) {
        if (t.name) rect(x, y, static_cast<float>(t.width), static_cast<float>(t.height), 1, 1, 1, 1, t.name);
    }

    void draw() {
        Director* director = Director::getInstance();
        GLView* view = director->getOpenGLView();
        if (!view) return;
        time += director->getDeltaTime();

        // Leave the GL state as the engine had it.
        GLint oldProgram = 0, oldTexture = 0, oldBuffer = 0, oldViewport[4] = {};
        GLint attrib0 = 0, attrib2 = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &oldProgram);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &oldBuffer);
        glGetIntegerv(GL_VIEWPORT, oldViewport);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attrib0);
        glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attrib2);
        const GLboolean blend = glIsEnabled(GL_BLEND);
        const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);

        const Size& design = view->getDesignResolutionSize();
        view->setViewPortInPoints(0, 0, design.width, design.height);
        const float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(time * 2.0));
        glClearColor(0.08f, 0.10f, 0.16f + 0.06f * pulse, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (ensureProgram()) {
            glUseProgram(program);
            glUniform2f(viewSizeLocation, design.width, design.height);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glActiveTexture(GL_TEXTURE0);
            glEnableVertexAttribArray(0);
            glEnableVertexAttribArray(2);
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

            // A panel and a square that bounces between the walls.
            rect(40, 40, design.width - 80, design.height - 80, 0.2f, 0.3f, 0.5f, 0.35f + 0.15f * pulse);
            const float span = design.width - 80 - 60;
            const float phase = static_cast<float>(std::fmod(time * 0.5, 2.0));
            const float x = 40 + span * (phase < 1 ? phase : 2 - phase);
            const float y = design.height * 0.5f + 80 * static_cast<float>(std::sin(time * 3.0));
            rect(x, y, 60, 60, 1.0f, 0.65f, 0.2f, 1.0f);

            for (const Vec2& m : marks) rect(m.x - 6, m.y - 6, 12, 12, 0.4f, 0.9f, 0.5f, 0.8f);
            for (const auto& f : fingers) rect(f.second.x - 20, f.second.y - 20, 40, 40, 0.3f, 1.0f, 0.4f, 0.9f);

            title.set("Stage", 48, Color3B(255, 255, 255));
            hint.set(keyboardShown ? "Type away. Backspace deletes, Return breaks the line."
                                   : "Click anywhere, then type.",
                     20, Color3B(200, 220, 255));
            typedText.set(typed + (keyboardShown && static_cast<int>(time * 2) % 2 == 0 ? "|" : ""), 26,
                          Color3B(255, 240, 160));
            text(title, 60, design.height - 60 - static_cast<float>(title.height));
            text(hint, 60, design.height - 70 - static_cast<float>(title.height + hint.height));
            text(typedText, 60, 60);
        }

        glUseProgram(static_cast<GLuint>(oldProgram));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldTexture));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(oldBuffer));
        glViewport(oldViewport[0], oldViewport[1], oldViewport[2], oldViewport[3]);
        if (!attrib0) glDisableVertexAttribArray(0);
        if (!attrib2) glDisableVertexAttribArray(2);
        if (!blend) glDisable(GL_BLEND);
        if (depth) glEnable(GL_DEPTH_TEST);
    }
};

DemoScene::DemoScene() : _impl(new Impl) {}

DemoScene::~DemoScene() = default;

}  // namespace stage
