// The employees' card codes and passwords on the reference server:
// "RefGetEmployeeCardCode" and "RefSetEmployeeCardCode" (privilege 92) keep
// the codes in the private store, "RefSetEmployeePassword" (privilege 4)
// stores the login digest the employee then logs in with. Neither a code nor
// a password reaches a log, an error text or the change history.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

struct tErrorDescr;

inline constexpr std::int32_t kPrivEmployeePassword = 4;
inline constexpr std::int32_t kPrivEmployeeCardCode = 92;
// The longest card code or password (the 50-character string type).
inline constexpr std::size_t kMaxAccountText = 50;

// 5121 the code is given to another employee, 5122 no card-reader
// algorithm of the employees accepts it, 5123 an empty or too long
// password, 5124 the target holds more than the caller may give (or read,
// for a card code).
extern tErrorDescr eCardCodeTaken;
extern tErrorDescr eCardCodeRejected;
extern tErrorDescr eBadEmployeePassword;
extern tErrorDescr eAccountAboveCaller;
extern tErrorDescr eCardCodeAboveCaller;

// The card readers' mask test: an empty mask or one beginning with "*"
// accepts anything; otherwise the part before the first "*" (all of it
// without one) is compared position by position, and without "*" the input
// has exactly the mask's length. "+", "-", "/", "=", digits and capitals
// match themselves, "?" and the field letters a-f, i-n take any character;
// the characters of each of i-n together must form a whole number. Any
// other mask character (and "r", whose restaurant check has no user
// restaurant here) fails.
bool CardMaskAccepts(const std::string& mask, const std::string& input);

// The custom property of an employee that holds the security identifier of
// the employee's system account.
inline constexpr const char* kUserSidProp = "USersSID";
// Keeps (an empty one: forgets) the SID of an employee's system account,
// for a user who may change employees (or the employee's own); a text that
// is no SID ("S-" and numbers joined by "-") is refused.
void SetEmployeeSid(std::int32_t employee, const std::string& sid);
// The employee of a kept SID; 0 when none.
std::int32_t EmployeeOfSid(const std::string& sid);

// Registers the three functions.
void RegisterAccountFunctions();
// The card code of an employee, straight into the private store (the demo
// data); raises when another employee holds it.
void StoreEmployeeCardCode(std::int32_t employee, const std::string& code);

}  // namespace vq
