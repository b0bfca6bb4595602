#pragma once
// The delegate of the update alerts: holds the address the "更新" button opens.
#include <string>

namespace stage {

class UtilsAuxiliary {
public:
    explicit UtilsAuxiliary(std::string url) : m_url_(std::move(url)) {}

    // Button 1 of the optional update alert (tag 10000) opens the address; every press
    // logs "clickButtonAtIndex:%ld".
    void alertViewClickedButtonAtIndex(int tag, long index);

    const std::string& m_url() const { return m_url_; }
    void setM_url(const std::string& url) { m_url_ = url; }

private:
    std::string m_url_;
};

}  // namespace stage
