#pragma once

namespace kit {

enum class FieldType { Float, Currency, Date, String };

}  // namespace kit
