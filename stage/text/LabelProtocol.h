#pragma once

#include <string>

namespace stage {

// Nodes that show a string: labels and the legacy text nodes.
class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;

    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

}  // namespace stage
