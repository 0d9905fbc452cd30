#pragma once
// Labels and field descriptions of the data-server library.

#include <memory>
#include <string>

namespace platform {

struct HYPERLABEL {
    std::string symbol;        // NAME
    std::string caption;
    std::string description;
    std::string helpContext;
};

// What a field holds: label, dBASE type letter ("C", "N", "L", "D", "M"),
// length and decimals.
class FIELDSPEC {
public:
    FIELDSPEC() = default;
    FIELDSPEC(HYPERLABEL label, std::string type, int length, int decimals)
        : label_(std::move(label)), type_(std::move(type)), length_(length), decimals_(decimals)
    {
    }
    virtual ~FIELDSPEC() = default;

    const HYPERLABEL& hyperLabel() const { return label_; }
    const std::string& valType() const { return type_; }
    int length() const { return length_; }
    int decimals() const { return decimals_; }

private:
    HYPERLABEL label_;
    std::string type_ = "C";
    int length_ = 0;
    int decimals_ = 0;
};

// A field bound to a server: its symbol and its field spec.
struct DATAFIELD {
    std::string symbol;
    std::shared_ptr<FIELDSPEC> fieldSpec;
};

} // namespace platform
