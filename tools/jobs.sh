# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The number of parallel build and test jobs, sourced by the scripts that
# build: MURV_JOBS, or the number of processors when it is unset or empty.
#
#   murv_jobs WHO || exit N
#
# sets jobs, or says on standard error "WHO: MURV_JOBS must be a positive
# whole number, not '...'" and returns 1.

murv_jobs() {
  jobs=${MURV_JOBS:-$(nproc)}
  [[ $jobs =~ ^[1-9][0-9]*$ ]] && return 0
  echo "$1: MURV_JOBS must be a positive whole number, not '$jobs'" >&2
  return 1
}
