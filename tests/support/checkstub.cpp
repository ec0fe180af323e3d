// A check-database library for the tests: answers CHECK_RESULT.
extern "C" int CheckDatabaseByHandle(void* db, const char* options, int* index, const char** message,
                                     const char** sql) {
  (void)db;
  (void)options;
  *index = CHECK_RESULT ? 7 : 0;
  *message = CHECK_RESULT ? "table X is damaged" : "";
  *sql = CHECK_RESULT ? "SELECT 1" : "";
  return CHECK_RESULT;
}
