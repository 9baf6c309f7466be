# The failure and comparison helpers of the shell checks, sourced by each: a failed expectation
# says what was expected and ends the check with status 1.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# expect_eq ACTUAL EXPECTED WHAT
expect_eq() {
    [[ $1 == "$2" ]] || fail "$3: expected '$2', got '$1'"
}
