// A device buffer that grows as data is uploaded into it, with the event of its last upload.
// Move-only. Growing keeps the bytes already uploaded (they are copied into the larger buffer on
// the host's default queue after the pending upload).
#pragma once

#include <maya/MOpenCLAutoPtr.h>

#include <cstddef>

class MOpenCLBuffer {
public:
    // No device memory until the first upload or ensureBufferSize; a null context means the
    // host's context.
    MOpenCLBuffer() = default;
    MOpenCLBuffer(cl_context gpuContext, cl_mem_flags flags);
    // Allocates size bytes now (clCreateBuffer with these flags and host pointer); *err gets the
    // OpenCL status.
    MOpenCLBuffer(cl_context gpuContext, cl_mem_flags flags, size_t size, void* host_ptr, cl_int* err);
    MOpenCLBuffer(MOpenCLBuffer&& o) noexcept;
    MOpenCLBuffer& operator=(MOpenCLBuffer&& o) noexcept;
    MOpenCLBuffer(const MOpenCLBuffer&) = delete;
    MOpenCLBuffer& operator=(const MOpenCLBuffer&) = delete;
    ~MOpenCLBuffer();

    // Writes size bytes at offset, growing the buffer to offset + size first when needed; the
    // write waits for the given events and its event becomes bufferReadyEvent().
    cl_int uploadDataToGPU(cl_command_queue gpuQueue, cl_bool blocking_write, size_t offset, size_t size,
                           void* host_ptr, cl_uint numEvents, const cl_event* events);
    MAutoCLMem buffer() { return buffer_; }
    const MAutoCLMem buffer() const { return buffer_; }
    MAutoCLEvent bufferReadyEvent() { return ready_; }
    // Releases the buffer and its event.
    void reset();
    // Makes the buffer hold at least size bytes.
    cl_int ensureBufferSize(size_t size);

#ifdef VORLAN_HOST_INTERNALS
    // Bytes allocated on the device.
    size_t hostCapacity() const {
        return capacity_;
    }
#endif

private:
    cl_context context_ = nullptr;
    cl_mem_flags flags_ = CL_MEM_READ_WRITE;
    MAutoCLMem buffer_;
    MAutoCLEvent ready_;
    size_t capacity_ = 0;
};
