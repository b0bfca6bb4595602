#pragma once

#include <string>

namespace stage {

// Nodes that show a text expose it through this interface.
class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;

    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

}  // namespace stage
