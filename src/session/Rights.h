#pragma once

#include <QString>

// What only an administrator may do. The stores that do the work ask here first and refuse an
// ordinary user with the sentence below; the windows ask the same to draw the controls disabled,
// with the sentence as tooltip.
namespace Rights {

enum class Right {
    VoidReceipt,    // 作废收据
    Refund,         // 退费
    Numbering,      // the receipt counter, prefix and date part
    DayClose,       // 结账
    Templates,      // editing and saving receipt templates
    PrintSettings,  // 打印设置
    AuditLog,       // 操作日志 and 校验
    SigningKey,     // 导出签名密钥, 导入签名密钥
    Restore,        // 还原数据 (the restore window refuses as well)
};

// True when the signed-in user may use right.
bool Allowed(Right right);

// Empty when the signed-in user may use right; otherwise the sentence for the user, such as
// "只有管理员才能作废收据。".
QString Refusal(Right right);

}  // namespace Rights
