# SPDX-License-Identifier: MIT
include $(BR2_EXTERNAL_MURV_PATH)/murv/murv.mk
