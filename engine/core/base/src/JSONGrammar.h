#pragma once

#include "engine/JSON.h"

#include <boost/phoenix/bind/bind_member_function.hpp>
#include <boost/phoenix/core.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/spirit/include/qi.hpp>

#include <charconv>
#include <string>

namespace ZEL::PX3::JSON {

namespace qi = boost::spirit::qi;

// The dialect's grammar over any character iterator, building into one root slot. No skipper:
// white space counts only where WS stands. Once an opening bracket, brace, quote or a member name
// matched, what follows is expected: its failure ends the whole parse (a thrown
// expectation_failure, which the entry points turn into false).
template <class Iterator>
class JSONGrammar : public qi::grammar<Iterator> {
public:
    explicit JSONGrammar(ObjectBase*& root)
        : JSONGrammar::base_type(Document, "Document")
        , m_root(root)
    {
        namespace phx = boost::phoenix;
        using qi::_1;
        using qi::_pass;

        m_escapes.add("\\", '\\')("\"", '"');

        // What runs once per character or per value is used inline, not through its rule: every
        // rule call is an indirect call. The named rules hold the same expressions.
        EOL = qi::eol;
        const auto ws = qi::copy(*(qi::lit(' ') | qi::lit('\t') | qi::eol[phx::bind(&JSONGrammar::countLine, this)]));
        WS = ws;
        const auto quote = qi::copy(qi::lit('"'));
        const auto stringChar = qi::copy(~qi::standard::char_("\r\n\"\\"));
        const auto escape = qi::copy(qi::lit('\\') > m_escapes);
        Quote = quote;
        StringChar = stringChar;
        Escape = escape;
        // The text is collected in one buffer, a run of plain characters at a time.
        String = quote[phx::bind(&JSONGrammar::beginText, this)]
            > *(qi::raw[+stringChar][phx::bind(&JSONGrammar::appendRun, this, _1)]
                | escape[phx::bind(&JSONGrammar::appendChar, this, _1)])
            > quote;
        StringValue = String[phx::bind(&JSONGrammar::onString, this)];
        // The number parser decides what a number is; its value is not always the nearest double,
        // so the matched text is read again exactly.
        Number = qi::raw[qi::double_[phx::bind(&JSONGrammar::onNumber, this, _1)]]
                        [phx::bind(&JSONGrammar::readNumberExactly, this, _1)];
        Bool = qi::bool_[phx::bind(&JSONGrammar::onBool, this, _1)];
        Null = qi::lit("null")[phx::bind(&JSONGrammar::onNull, this)];
        const auto valueCore = qi::copy(StringValue | Number | Array | Object | Bool | Null);
        ValueCore = valueCore;
        Value = ws >> valueCore >> ws;
        AssignmentCore = String[phx::bind(&JSONGrammar::setKey, this)] > ws > qi::lit(':') > Value;
        Assignment = ws >> AssignmentCore[phx::bind(&JSONGrammar::addMember, this)];
        Array = qi::lit('[')[_pass = phx::bind(&JSONGrammar::beginArray, this)]
            > *(Value[phx::bind(&JSONGrammar::appendValue, this)] % ',')
            > qi::lit(']')[phx::bind(&JSONGrammar::endArray, this)];
        Object = qi::lit('{')[_pass = phx::bind(&JSONGrammar::beginObject, this)]
            > *(Assignment % ',')
            > qi::lit('}')[phx::bind(&JSONGrammar::endObject, this)];
        Document = ws >> (Object | Array | StringValue | Number | Bool | Null) >> ws;
    }

    std::size_t lineCount() const { return m_lines; }

    // Building actions. The two begin actions refuse (and so end the parse) past the depth bound,
    // which keeps deep input from exhausting the stack.
    bool beginObject()
    {
        if (m_depth >= maxDepth)
            return false;
        ++m_depth;
        auto* object = new JSON::Object();
        if (m_root == nullptr) {
            m_root = object;
        } else if (m_current != nullptr) {
            object->parent = m_current;
            object->name = m_key;
            m_open.emplace_back(object);
        } else {
            m_open.emplace_back(object);
        }
        setCurrent(object);
        return true;
    }

    void endObject()
    {
        if (m_current == nullptr)
            return;
        --m_depth;
        m_key = m_current->name;
        if (m_current != m_root)
            m_value = takeOpen<JSON::Object>();
        setCurrent(m_current->parent);
    }

    bool beginArray()
    {
        if (m_depth >= maxDepth)
            return false;
        ++m_depth;
        auto* array = new JSON::Array(m_current, m_key);
        if (m_root == nullptr) {
            m_root = array;
            array->parent = nullptr;
            array->name.clear();
        } else {
            m_open.emplace_back(array);
        }
        setCurrent(array);
        return true;
    }

    void endArray()
    {
        if (m_current == nullptr || m_current == m_root || !m_currentIsArray)
            return;
        --m_depth;
        m_key = m_current->name;
        m_value = takeOpen<JSON::Array>();
        setCurrent(m_current->parent);
    }

    void addMember()
    {
        if (m_current != nullptr && !m_currentIsArray)
            static_cast<JSON::Object*>(m_current)->add(m_key, std::move(m_value));
    }

    void appendValue()
    {
        if (m_current != nullptr && m_currentIsArray)
            static_cast<JSON::Array*>(m_current)->append(std::move(m_value));
    }

    void setKey() { m_key.swap(m_text); }
    void countLine() { ++m_lines; }

private:
    void setCurrent(ObjectBase* container)
    {
        m_current = container;
        m_currentIsArray = dynamic_cast<JSON::Array*>(container) != nullptr;
    }

    void onString() { m_value = std::move(m_text); }
    void beginText() { m_text.clear(); }
    void appendRun(const boost::iterator_range<Iterator>& run) { m_text.append(run.begin(), run.end()); }
    void appendChar(char c) { m_text += c; }
    void onNumber(double number) { m_value = number; }
    // The nearest double to the text (no locale involved); the number parser's value stays where
    // the text is out of a double's range or not of the exact reader's form.
    void readNumberExactly(const boost::iterator_range<Iterator>& text)
    {
        std::string digits(text.begin(), text.end());
        if (!digits.empty() && digits[0] == '+')
            digits.erase(0, 1);
        double number = 0;
        const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (result.ec == std::errc() && result.ptr == digits.data() + digits.size())
            m_value = number;
    }
    void onBool(bool value) { m_value = value; }
    void onNull() { m_value = JSON::Null(); }

    // The innermost open container below the root, handed out shared as it closes. Open
    // containers are held here until then, so a failed parse releases them.
    template <class T>
    std::shared_ptr<T> takeOpen()
    {
        std::shared_ptr<ObjectBase> top = std::move(m_open.back());
        m_open.pop_back();
        return std::static_pointer_cast<T>(top);
    }

    qi::rule<Iterator> EOL, WS, Quote, StringValue, Number, Bool, Null, ValueCore, Value, AssignmentCore,
        Assignment, Array, Object, Document;
    qi::rule<Iterator, char()> StringChar, Escape;
    qi::rule<Iterator> String;
    qi::symbols<char, char> m_escapes;

    ObjectBase*& m_root;
    ObjectBase* m_current = nullptr;
    bool m_currentIsArray = false;
    std::vector<std::shared_ptr<ObjectBase>> m_open;
    std::string m_key;
    std::string m_text; // the text being read
    JSON::Value m_value;
    std::size_t m_lines = 0;
    int m_depth = 0;
};

} // namespace ZEL::PX3::JSON
