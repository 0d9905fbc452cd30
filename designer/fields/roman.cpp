/*
 * Converts a ticket number to Roman numerals through romanNumeral.
 */
#include <string>

#include "designer/window/tickets.h"
#include "printing/ticket_numbers.h"

std::string TICKETS::NUMROMAN(long number) { return romanNumeral(number); }
