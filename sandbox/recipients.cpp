/*
 * Reads the recipient list with a nlohmann SAX handler instead of building a document. Only an
 * outer array of inner arrays, each holding one or two strings, is accepted. Any other event
 * returns false, which stops sax_parse, so ParseRecipients returns nullopt. The first string of a
 * row becomes a checked phone and the second becomes its personal values.
 */
#include "sandbox/recipients.h"

#include <nlohmann/json.hpp>

namespace {

class TRecipientReader : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<TRecipient> recipients;

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_integer(number_integer_t) override { return false; }
    bool number_unsigned(number_unsigned_t) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return false; }
    bool key(string_t&) override { return false; }
    bool end_object() override { return false; }

    // Strings are accepted only directly inside a row, and at most two per row; a third string
    // rejects the whole list.
    bool string(string_t& value) override {
        if (m_depth != 2 || m_cells >= 2)
            return false;
        if (m_cells++ == 0)
            m_row.phone = CheckPhone(value);
        else
            m_row.variable = std::move(value);
        return true;
    }
    // Nesting deeper than a row fails. Opening a row clears the previous row's phone, values and
    // cell count.
    bool start_array(std::size_t) override {
        if (++m_depth > 2)
            return false;
        if (m_depth == 2) {
            m_row = TRecipient();
            m_cells = 0;
        }
        return true;
    }
    bool end_array() override {
        // The depth is read before it is decreased, so this branch runs on closing a row. An empty
        // row "[]" rejects the list.
        if (m_depth-- == 2) {
            if (m_cells == 0)
                return false;
            recipients.push_back(std::move(m_row));
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    int m_depth = 0;
    int m_cells = 0;
    TRecipient m_row;
};

} // namespace

// An empty outer array "[]" parses and gives an empty vector; callers treat that case as an error
// of their own.
std::optional<std::vector<TRecipient>> ParseRecipients(std::string_view json) {
    TRecipientReader reader;
    if (!nlohmann::json::sax_parse(json.begin(), json.end(), &reader))
        return std::nullopt;
    return std::move(reader.recipients);
}
