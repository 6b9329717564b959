// The vorlan deformer's vertex pass on the device: every affected vertex moves rigidly with its
// island, p + (p·M − p)·strength, where M is the island's object-space matrix (16 floats, row
// vectors, translation in elements 12 to 14) and strength the envelope times the vertex's paint
// weight. Element 15 of M is the island's validity flag; an invalid island's matrix is all zeros.
//
// Every affected vertex is written, those left alone included (beyond the bind, without an
// island, on an invalid island, or with no strength): the host may leave the output buffer
// uninitialised. Points are three packed floats per vertex.

// p·M in the row-vector convention; M's fourth column (the flag) is not read.
float3 vorlanMultiplyPointByMatrix(__global const float* matrix, const float3 point) {
    const float16 m = vload16(0, matrix);
    const float4 p = (float4)(point, 1.0f);
    return (float3)(dot(p, (float4)(m.s0, m.s4, m.s8, m.sc)), dot(p, (float4)(m.s1, m.s5, m.s9, m.sd)),
                    dot(p, (float4)(m.s2, m.s6, m.sa, m.se)));
}

__kernel void vorlanDeform(__global float* outputPoints, __global const float* inputPoints,
                           __global const float* weights, __global const uint* affectMap,
                           __global const int* vertexIslandIds, __global const float* islandMatrices,
                           const float envelope, const uint bindVertexCount, const uint islandCount,
                           const uint affectCount) {
    const uint affectIndex = get_global_id(0);
    if (affectIndex >= affectCount) return;
    const uint vertexId = affectMap ? affectMap[affectIndex] : affectIndex;
    const float3 input = vload3(vertexId, inputPoints);
    float3 output = input;
    if (vertexId < bindVertexCount) {
        const int island = vertexIslandIds[vertexId];
        if (island >= 0 && (uint)island < islandCount) {
            __global const float* matrix = islandMatrices + 16 * (size_t)island;
            const float strength = envelope * (weights ? weights[affectIndex] : 1.0f);
            if (matrix[15] != 0.0f && strength > 0.0f)
                output = input + (vorlanMultiplyPointByMatrix(matrix, input) - input) * strength;
        }
    }
    vstore3(output, vertexId, outputPoints);
}
