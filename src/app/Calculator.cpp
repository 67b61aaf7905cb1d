/*
 * Opens a calculator and evaluates arithmetic for the built-in one. start prefers an external
 * program that program finds and otherwise shows TfrmCalculator. Evaluate maps full-width digits
 * and signs, and × and ÷, to ASCII and hands the text to Parser; ResultText formats the value. The
 * dialog builds the expression from keys or typing, calculate evaluates it, and m_showsResult
 * decides whether the next key continues from the shown result.
 */
#include "app/Calculator.h"

#include "text/LanguageText.h"
#include "widgets/WindowHelper.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using LanguageHelper::Tr;

namespace Calculator {
namespace {

// Recursive descent over the expression: sum := product (('+'|'-') product)*,
// product := factor (('*'|'/') factor)*, factor := '-' factor | '(' sum ')' | number.
class Parser
{
public:
    // m_pos is never reset, so each Parser serves one parse, as Evaluate uses it.
    explicit Parser(const QString &text)
        : m_text(text)
    {}

    std::optional<double> parse()
    {
        const std::optional<double> value = sum();
        skipBlanks();
        // All the text must be used up: for "2 3" the sum stops at "3" and fails. An overflow such
        // as 1e308*10 gives infinity and fails too.
        if (!value || m_pos != m_text.size() || !std::isfinite(*value))
            return std::nullopt;
        return value;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    QChar peek()
    {
        skipBlanks();
        // At the end of the text peek returns a null QChar, which matches no operator.
        return m_pos < m_text.size() ? m_text.at(m_pos) : QChar();
    }

    std::optional<double> sum()
    {
        std::optional<double> value = product();
        // The loop makes operators left-associative: "8-3-2" is (8-3)-2 = 3.
        while (value && (peek() == u'+' || peek() == u'-')) {
            // peek has already skipped the blanks, so m_pos stands on the operator, which is
            // consumed here.
            const QChar op = m_text.at(m_pos++);
            const std::optional<double> rhs = product();
            if (!rhs)
                return std::nullopt;
            value = op == u'+' ? *value + *rhs : *value - *rhs;
        }
        return value;
    }

    std::optional<double> product()
    {
        std::optional<double> value = factor();
        while (value && (peek() == u'*' || peek() == u'/')) {
            const QChar op = m_text.at(m_pos++);
            const std::optional<double> rhs = factor();
            // Only a divisor of exactly zero is refused: "1/0" gives nullopt.
            if (!rhs || (op == u'/' && *rhs == 0))
                return std::nullopt;
            value = op == u'*' ? *value * *rhs : *value / *rhs;
        }
        return value;
    }

    std::optional<double> factor()
    {
        const QChar c = peek();
        // Unary minus recurses on factor, so it binds tighter than * and repeats: "-2*3" is
        // (-2)*3, and "--2" is 2.
        if (c == u'-') {
            ++m_pos;
            const std::optional<double> value = factor();
            return value ? std::optional(-*value) : std::nullopt;
        }
        if (c == u'(') {
            ++m_pos;
            const std::optional<double> value = sum();
            // A missing closing parenthesis fails the whole expression.
            if (!value || peek() != u')')
                return std::nullopt;
            ++m_pos;
            return value;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == u'.'))
            ++m_pos;
        bool ok = false;
        const double value = m_text.mid(start, m_pos - start).toDouble(&ok);
        return ok ? std::optional(value) : std::nullopt;
    }

    QString m_text;
    qsizetype m_pos = 0;
};

}  // namespace

QString program()
{
#ifdef Q_OS_WIN
    // On Windows calc.exe is returned without checking that it exists.
    return u"calc.exe"_s;
#else
    // The first name found on the search path wins, in this order.
    for (const char *name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
#endif
}

void start(QWidget *parent)
{
    const QString calculator = program();
    // When the program fails to start, the built-in calculator is shown instead.
    if (!calculator.isEmpty() && QProcess::startDetached(calculator, {}))
        return;
    // Only direct children of parent are searched. Without a parent, each call makes a new window.
    auto *window = parent ? parent->findChild<TfrmCalculator *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window)
        window = new TfrmCalculator(parent);
    window->show();
    window->raise();
    window->activateWindow();
}

std::optional<double> Evaluate(const QString &expression)
{
    QString text = expression;
    text.replace(u'×', u'*').replace(u'÷', u'/').replace(u'＊', u'*').replace(u'／', u'/');
    text.replace(u'＋', u'+').replace(u'－', u'-').replace(u'（', u'(').replace(u'）', u')');
    text.replace(u'．', u'.').replace(u'。', u'.');
    for (QChar &c : text)
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)  // full-width digits
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    return Parser(text).parse();
}

QString ResultText(double value)
{
    // From 10^15 on, 15 significant digits are shown and 'g' may use an exponent: 1e20 gives
    // "1e+20".
    if (std::abs(value) >= 1e15)
        return QString::number(value, 'g', 15);
    // Worked examples: 2.5 gives "2.5000000000" and then "2.5"; 3 gives "3." and then "3"; -1e-12
    // rounds to "-0.0000000000", becomes "-0" and is shown as "0".
    QString text = QString::number(value, 'f', 10);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0"_s ? u"0"_s : text;
}

}  // namespace Calculator

TfrmCalculator::TfrmCalculator(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"TfrmCalculator"_s);
    setWindowTitle(Tr(u"计算器"_s));
    edtExpression = new QLineEdit(this);
    edtExpression->setObjectName(u"edtExpression"_s);
    edtExpression->setAccessibleName(Tr(u"算式"_s));
    edtExpression->setAlignment(Qt::AlignRight);
    lblResult = new QLabel(u"0"_s, this);
    lblResult->setObjectName(u"lblResult"_s);
    lblResult->setAlignment(Qt::AlignRight);
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = lblResult->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    lblResult->setFont(big);

    auto *keys = new QGridLayout;
    const QList<QStringList> rows = {{u"7"_s, u"8"_s, u"9"_s, u"÷"_s},
                                     {u"4"_s, u"5"_s, u"6"_s, u"×"_s},
                                     {u"1"_s, u"2"_s, u"3"_s, u"-"_s},
                                     {u"0"_s, u"."_s, u"="_s, u"+"_s},
                                     {u"C"_s, u"("_s, u")"_s, u"←"_s}};
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            const QString key = rows.at(r).at(c);
            auto *button = new QPushButton(key, this);
            // The keys neither act as default buttons nor take the focus, so Enter reaches the
            // line edit's returnPressed and typing stays in the line edit.
            button->setAutoDefault(false);
            button->setFocusPolicy(Qt::NoFocus);
            connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
            keys->addWidget(button, r, c);
        }
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edtExpression);
    layout->addWidget(lblResult);
    layout->addLayout(keys);
    connect(edtExpression, &QLineEdit::returnPressed, this, &TfrmCalculator::calculate);
    WindowHelper::CloseOnEscape(this);
}

void TfrmCalculator::calculate()
{
    const std::optional<double> value = Calculator::Evaluate(edtExpression->text());
    lblResult->setText(value ? Calculator::ResultText(*value) : Tr(u"无法计算"_s));
    // A failed evaluation leaves the flag false, so the next key appends to the expression instead
    // of replacing it.
    m_showsResult = value.has_value();
}

void TfrmCalculator::press(const QString &key)
{
    if (key == u"="_s) {
        calculate();
    } else if (key == u"C"_s) {
        edtExpression->clear();
        lblResult->setText(u"0"_s);
        m_showsResult = false;
    } else if (key == u"←"_s) {
        edtExpression->backspace();
    } else {
        // after a result an operator continues from it, anything else starts anew
        if (m_showsResult) {
            const bool isOperator = QStringList{u"+"_s, u"-"_s, u"×"_s, u"÷"_s}.contains(key);
            // Example: with "5" shown, "+" makes the line "5+", while "7" clears it and starts
            // "7".
            edtExpression->setText(isOperator ? lblResult->text() : QString());
        }
        // The key is inserted at the cursor, not necessarily at the end.
        edtExpression->insert(key);
    }
    // Every key except = clears the flag, C and ← included; after =, calculate has set it.
    if (key != u"="_s)
        m_showsResult = false;
    edtExpression->setFocus();
}
