/*
 * Turns a UI layout file into a widget tree by choosing a property reader and handing it the
 * parsed file. Both entry points record the file's directory, then work out a version number: JSON
 * below 250 goes to the 0250 reader and other JSON to the 0300 one, while packed files below 250
 * are refused. Unreadable JSON is replaced by an empty object and still reaches a reader, whereas
 * an unreadable packed file ends in null. The singleton also keeps the custom widget callbacks and
 * the stored design sizes, so a new one made after destroyInstance starts without them.
 */
#include "stage/editor/gui/GUIReader.h"

#include <cstdlib>
#include <memory>

#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/gui/ButtonReader.h"
#include "stage/editor/gui/CheckBoxReader.h"
#include "stage/editor/gui/ImageViewReader.h"
#include "stage/editor/gui/LayoutReader.h"
#include "stage/editor/gui/LoadingBarReader.h"
#include "stage/editor/gui/ScrollViewReader.h"
#include "stage/editor/gui/SliderReader.h"
#include "stage/editor/gui/TextAtlasReader.h"
#include "stage/editor/gui/TextBMFontReader.h"
#include "stage/editor/gui/TextFieldReader.h"
#include "stage/editor/gui/TextReader.h"
#include "stage/editor/gui/WidgetPropertiesReader0250.h"
#include "stage/editor/gui/WidgetPropertiesReader0300.h"
#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/ui/Button.h"
#include "stage/ui/CheckBox.h"
#include "stage/ui/ImageView.h"
#include "stage/ui/Layout.h"
#include "stage/ui/ListView.h"
#include "stage/ui/LoadingBar.h"
#include "stage/ui/PageView.h"
#include "stage/ui/ScrollView.h"
#include "stage/ui/Slider.h"
#include "stage/ui/Text.h"
#include "stage/ui/TextAtlas.h"
#include "stage/ui/TextBMFont.h"
#include "stage/ui/TextField.h"
#include "stage/ui/Widget.h"

namespace editor {

namespace {

// Made on first use and cleared by destroyInstance. It is a plain pointer with no lock, which is
// why calls must stay on one thread.
GUIReader* guiReaderInstance = nullptr;

// The first file generation the current property reader reads.
constexpr int kGuiCurrentFormVersion = 250;

// One piece of a version text: the text before the first ".", the rest after it; without
// a "." the piece is the whole text and the rest loses its last character.
std::string cutGuiVersionPiece(std::string& rest) {
    const size_t dot = rest.find('.');
    if (dot == std::string::npos) {
        std::string piece = rest;
        // With "123" left, successive calls give "123", "12" and "1", then empty pieces, which
        // count as 0.
        if (!rest.empty()) rest.pop_back();
        return piece;
    }
    std::string piece = rest.substr(0, dot);
    rest = rest.substr(dot + 1);
    return piece;
}

// The leading digits of a version piece; long runs of digits stop growing instead of
// overflowing.
int guiVersionPieceValue(const std::string& piece) {
    long value = std::strtol(piece.c_str(), nullptr, 10);
    // The cap also keeps the sum in getVersionInteger within a 32-bit int: four pieces of 1000000
    // give 1000000000 + 100000000 + 10000000 + 1000000 = 1111000000, below 2147483647.
    if (value > 1000000) value = 1000000;
    if (value < -1000000) value = -1000000;
    return int(value);
}

}  // namespace

GUIReader* GUIReader::getInstance() {
    if (guiReaderInstance == nullptr) guiReaderInstance = new GUIReader();
    return guiReaderInstance;
}

GUIReader* GUIReader::existingInstance() { return guiReaderInstance; }

void GUIReader::destroyInstance() {
    // Released, not deleted: a script or the autorelease pool may still hold a reference.
    GUIReader* reader = guiReaderInstance;
    // Cleared before the release, so existingInstance already gives null if the release runs the
    // destructor.
    guiReaderInstance = nullptr;
    if (reader != nullptr) reader->release();
}

// The local array exists for the constructors of its entries; nothing reads it afterwards, hence
// the cast to void at the end.
GUIReader::GUIReader() {
    using namespace stage::ui;
    // Registering a name again changes nothing; this keeps the classes registered when
    // their static records were left out of the link.
    const stage::ObjectFactory::TInfo creators[] = {
        {"ButtonReader", &editor::ButtonReader::createInstance},
        {"CheckBoxReader", &editor::CheckBoxReader::createInstance},
        {"ImageViewReader", &editor::ImageViewReader::createInstance},
        {"LayoutReader", &editor::LayoutReader::createInstance},
        {"LoadingBarReader", &editor::LoadingBarReader::createInstance},
        {"PageViewReader", &editor::PageViewReader::createInstance},
        {"ScrollViewReader", &editor::ScrollViewReader::createInstance},
        {"ListViewReader", &editor::ListViewReader::createInstance},
        {"SliderReader", &editor::SliderReader::createInstance},
        {"TextReader", &editor::TextReader::createInstance},
        {"TextFieldReader", &editor::TextFieldReader::createInstance},
        {"TextAtlasReader", &editor::TextAtlasReader::createInstance},
        {"TextBMFontReader", &editor::TextBMFontReader::createInstance},
        {"Button", &Button::createInstance},
        {"CheckBox", &CheckBox::createInstance},
        {"ImageView", &ImageView::createInstance},
        {"Text", &Text::createInstance},
        {"TextAtlas", &TextAtlas::createInstance},
        {"TextBMFont", &TextBMFont::createInstance},
        {"LoadingBar", &LoadingBar::createInstance},
        {"Slider", &Slider::createInstance},
        {"TextField", &TextField::createInstance},
        {"Layout", &Layout::createInstance},
        {"ListView", &ListView::createInstance},
        {"PageView", &PageView::createInstance},
        {"ScrollView", &ScrollView::createInstance},
    };
    (void)creators;
}

int GUIReader::getVersionInteger(const char* versionString) {
    const std::string text = versionString != nullptr ? versionString : "";
    if (text.size() < 7) return 0;
    std::string rest = text;
    const int a = guiVersionPieceValue(cutGuiVersionPiece(rest));
    const int b = guiVersionPieceValue(cutGuiVersionPiece(rest));
    const int c = guiVersionPieceValue(cutGuiVersionPiece(rest));
    // Text after a fourth "." is ignored, so "0.3.0.0.9" still gives 300.
    const int d = guiVersionPieceValue(rest.substr(0, rest.find('.')));
    return a * 1000 + b * 100 + c * 10 + d;
}

// Name and suffix are joined with no separator: "a.json" gives the keys "a.jsonwidth" and
// "a.jsonheight". Storing the same name again replaces both values.
void GUIReader::storeFileDesignSize(const char* fileName, const stage::Size& size) {
    const std::string name = fileName != nullptr ? fileName : "";
    _fileDesignSizes[name + "width"] = stage::Value(size.width);
    _fileDesignSizes[name + "height"] = stage::Value(size.height);
}

// A null object or callback leaves the entry of an earlier registration of the same class in
// place. The object is kept as a plain pointer, so the caller must keep it alive for as long as it
// is registered.
void GUIReader::registerTypeAndCallBack(const std::string& classType, stage::ObjectFactory::Instance ins,
                                        stage::Ref* object, SEL_ParseEvent callBack) {
    stage::ObjectFactory::getInstance()->registerType(stage::ObjectFactory::TInfo(classType, ins));
    if (object != nullptr) _parseObjects[classType] = object;
    if (callBack != nullptr) _parseSelectors[classType] = callBack;
}

stage::ui::Widget* GUIReader::widgetFromJsonFile(const char* fileName) {
    const std::string name = fileName != nullptr ? fileName : "";
    const size_t slash = name.find_last_of('/');
    // "ui/menu.json" gives "ui/"; a bare file name gives an empty path.
    _filePath = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);

    const std::string text = stage::FileUtils::getInstance()->getStringFromFile(name);
    rapidjson::Document document;
    // Iterative: deep nesting in a downloaded file must not exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    if (document.HasParseError() || !document.IsObject()) {
        stage::log("editor: UI file \"%s\" is not a JSON object", name.c_str());
        // An empty object stands in for the failed parse, so the member lookup below stays valid.
        // It has no version and therefore goes to the 0250 reader.
        document.SetObject();
    }
    // HasMember is asked first because operator[] on a missing member asserts in rapidjson.
    const rapidjson::Value* version = document.IsObject() && document.HasMember("version")
                                          ? &document["version"] : nullptr;
    const char* versionText = version != nullptr && version->IsString() ? version->GetString() : nullptr;
    std::unique_ptr<WidgetPropertiesReader> reader;
    // A version that is missing or is not a string counts as old.
    if (versionText == nullptr || getVersionInteger(versionText) < kGuiCurrentFormVersion) {
        reader.reset(new WidgetPropertiesReader0250());
    } else {
        reader.reset(new WidgetPropertiesReader0300());
    }
    return reader->createWidget(document, _filePath, name);
}

stage::ui::Widget* GUIReader::widgetFromBinaryFile(const char* fileName) {
    const std::string name = fileName != nullptr ? fileName : "";
    stage::FileUtils* files = stage::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(name);
    // Unlike the JSON path, the directory is taken from the resolved full path.
    const size_t slash = fullPath.find_last_of('/');
    _filePath = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);

    ssize_t size = 0;
    // The buffer is released with free, not delete. It is declared before the loader and so is
    // destroyed after it.
    std::unique_ptr<unsigned char, decltype(&std::free)> bytes(files->getFileData(fullPath, "rb", &size), &std::free);
    if (bytes == nullptr || size <= 0) {
        stage::log("editor: packed UI file \"%s\" cannot be read", name.c_str());
        return nullptr;
    }
    CsbLoader loader;
    if (!loader.ReadCsbBinBuff(reinterpret_cast<char*>(bytes.get()), size_t(size))) return nullptr;
    stExpCsbNode* root = loader.GetRootNode();
    // A null root takes type 0 and fails the same test as a root of the wrong type.
    const int rootType = root != nullptr ? root->GetType(&loader) : 0;
    if (rootType != 3 && rootType != 4) {
        stage::log("editor: packed UI file \"%s\" has no object at its root", name.c_str());
        return nullptr;
    }
    // Starts at -1 so that a file with no version key fails the check below. If the key occurs
    // twice, the first one counts.
    int version = -1;
    stExpCsbNode* children = root->GetChildArray(&loader);
    for (int i = 0; children != nullptr && i < root->GetChildNum(); ++i) {
        if (std::string(children[i].GetName(&loader)) == "version") {
            version = getVersionInteger(children[i].GetValue(&loader));
            break;
        }
    }
    if (version < kGuiCurrentFormVersion) {
        stage::log("editor: packed UI file \"%s\" has no version of 0.2.5.0 or later", name.c_str());
        return nullptr;
    }
    std::unique_ptr<WidgetPropertiesReader0300> reader(new WidgetPropertiesReader0300());
    return reader->createWidgetFromBinary(&loader, root, name);
}

}  // namespace editor
